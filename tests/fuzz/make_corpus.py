#!/usr/bin/env python3
# Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/): tiny valid and broken
# inputs. Usage: make_corpus.py FORMC   (FORMC: the native build's description compiler)
import os, struct, subprocess, sys, tempfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def png(w, h, color_type=6, interlace=0):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    row = bytes((x * 40) & 255 for x in range(w * channels))
    raw = b"".join(b"\0" + row for _ in range(h))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, interlace)
    extra = chunk(b"PLTE", bytes(range(12))) if color_type == 3 else b""
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dib(w, h, height_field=None, compression=0, masks=b""):
    header = struct.pack("<IiiHHIIiiII", 40, w, h if height_field is None else height_field, 1,
                         32, compression, 0, 0, 0, 0, 0)
    pixels = bytes((i * 7) & 255 for i in range(w * abs(h) * 4))
    return header + masks + pixels


def bmp(w, h, top_down=False, compression=0, masks=b""):
    body = dib(w, -h if top_down else h, compression=compression, masks=masks)
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + 40 + len(masks)) + body


def ico(images):
    out, offset = b"", 6 + 16 * len(images)
    directory = b""
    for side, bits, data in images:
        directory += struct.pack("<BBBBHHII", side & 255, side & 255, 0, 0, 1, bits, len(data),
                                 offset)
        offset += len(data)
        out += data
    return struct.pack("<HHH", 0, 1, len(images)) + directory + out


def icon_dib(side):
    return dib(side, side, height_field=2 * side) + bytes(((side + 31) // 32 * 4) * side)


def main():
    formc = sys.argv[1]
    bgra_masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)

    write("png", "rgba-2x2.png", png(2, 2))
    write("png", "rgb-3x1.png", png(3, 1, color_type=2))
    write("png", "grey-alpha-1x2.png", png(1, 2, color_type=4))
    write("png", "palette-2x2.png", png(2, 2, color_type=3))
    write("png", "interlaced-3x3.png", png(3, 3, interlace=1))
    write("png", "truncated.png", png(2, 2)[:40])

    write("bmp", "bottom-up-2x2.bmp", bmp(2, 2))
    write("bmp", "top-down-3x1.bmp", bmp(3, 1, top_down=True))
    write("bmp", "bitfields-1x1.bmp", bmp(1, 1, compression=3, masks=bgra_masks))
    write("bmp", "truncated.bmp", bmp(2, 2)[:60])

    write("ico", "png-entry.ico", ico([(4, 32, png(4, 4))]))
    write("ico", "dib-entry.ico", ico([(2, 32, icon_dib(2))]))
    write("ico", "two-entries.ico", ico([(1, 32, icon_dib(1)), (3, 32, png(3, 3))]))
    write("ico", "no-images.ico", struct.pack("<HHH", 0, 1, 0))

    write("ini", "sections.ini", "\xef\xbb\xbf[Main]\r\nkey = value\nKEY=second\n; note\n[main]\nb=1")
    write("ini", "escapes.ini", "\x01[a]\nline=one\\ntwo\\\\n\n=empty key\nno equals\n[ b ]\n c\t=\t d ")
    write("ini", "before-section.ini", "x=1\n[\n]\n[]\n[[x]]\ny==2\n#c\n")

    # A small window description with tiny art, compiled by the real compiler.
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in [("p.png", png(2, 2)), ("g.bmp", bmp(2, 2)),
                           ("i.ico", ico([(2, 32, png(2, 2))]))]:
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        description = os.path.join(tmp, "f.frm")
        with open(description, "w") as f:
            f.write("object Form1: TForm1\n  Left = 1\n  BorderIcons = [biSystemMenu]\n"
                    "  BorderStyle = bsSingle\n  Caption = 'F'\n  ClientWidth = 8\n"
                    "  Color = clBtnFace\n  Font.Height = -11\n  Icon.Data = file('i.ico')\n"
                    "  OnCreate = FormCreate\n  Position = poScreenCenter\n"
                    "  object Image7: TImage\n    Width = 4\n    Stretch = True\n"
                    "    Picture.Data = file('p.png')\n    OnClick = Image7Click\n  end\n"
                    "  object SpeedButton1: TSpeedButton\n    Caption = 'Go'\n"
                    "    Glyph.Data = file('g.bmp')\n    Layout = blGlyphLeft\n    Margin = -1\n"
                    "    OnClick = BitBtn1Click\n  end\nend\n")
        stream = os.path.join(tmp, "f.stream")
        subprocess.run([formc, description, "--header", "ui/form1.h", "--cpp", os.path.join(tmp, "f.cpp"), "--stream",
                        stream], check=True)
        data = open(stream, "rb").read()
    write("form", "small-window.stream", data)
    write("form", "truncated.stream", data[: len(data) // 2])
    write("form", "empty-form.stream", b"TPF0\x06TForm1\x05Form1\x00\x00")
    write("form", "bad-signature.stream", b"TPF1\x06TForm1\x05Form1\x00\x00")


main()
