#!/usr/bin/python3
"""Decodes resources extracted from an executable (wrestool --raw) into lines to compare.

  decode_resources.py version FILE             the VS_VERSIONINFO record, one fact a line
  decode_resources.py manifest FILE            the manifest's identity, dependency, trust, OS list
  decode_resources.py icons GROUP IMAGE_PATTERN
      the RT_GROUP_ICON entries, one "WxH N-bit png|dib" line each; IMAGE_PATTERN names each
      RT_ICON image file with "{id}" for its ID. Each image is decoded and checked against the
      32-bit image of the same size: AND mask from its alpha, transparent pixels black, and a
      picture that is like it.

Problems come out as lines starting with "error:". Standard library only.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

OPAQUE_ALPHA = 128
# Least correlation of the (3x3 smoothed) luminance with the 32-bit image's, per colour depth,
# and the largest mean channel difference for palette images.
MIN_LUMA_CORRELATION = {1: 0.85, 4: 0.95, 8: 0.98, 32: 0.999}
MAX_MEAN_DIFFERENCE = {4: 16.0, 8: 6.0}


# ---- VS_VERSIONINFO ----

def version_nodes(data, offset, end, errors, depth=0):
    """Yields (key, wType, value bytes, children offset, node end) for nodes in data[offset:end]."""
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        node_end = offset + length
        if length < 6 or node_end > end:
            errors.append("version node at %d: length %d runs past its parent" % (offset, length))
            return
        key_start = offset + 6
        key_end = key_start
        while key_end + 1 < node_end and data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[key_start:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_bytes = value_length * 2 if kind == 1 else value_length
        value = data[value_start:value_start + value_bytes]
        if value_start + value_bytes > node_end:
            errors.append("version node %r: value runs past the node" % key)
        children = (value_start + value_bytes + 3) & ~3
        yield key, kind, value, children, node_end
        offset = (node_end + 3) & ~3


def text_value(value):
    text = value.decode("utf-16-le", errors="replace")
    if not text.endswith("\0"):
        return text + "\\(no terminating NUL)"
    return text[:-1].replace("\0", "\\0")


def decode_version(data):
    lines, errors = [], []
    roots = list(version_nodes(data, 0, len(data), errors))
    if len(roots) != 1 or roots[0][0] != "VS_VERSION_INFO":
        return ["error: no single VS_VERSION_INFO root"] + ["error: " + e for e in errors]
    _, kind, fixed, children, end = roots[0]
    if len(fixed) != 52:
        return ["error: VS_FIXEDFILEINFO is %d bytes, not 52" % len(fixed)]
    f = struct.unpack("<13I", fixed)
    if f[0] != 0xFEEF04BD or f[1] != 0x00010000:
        errors.append("VS_FIXEDFILEINFO signature %#x, version %#x" % (f[0], f[1]))
    quad = lambda ms, ls: "%d,%d,%d,%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    lines.append("FILEVERSION " + quad(f[2], f[3]))
    lines.append("PRODUCTVERSION " + quad(f[4], f[5]))
    for name, value in zip(("FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE",
                            "FILEDATEMS", "FILEDATELS"), f[6:]):
        lines.append("%s %#x" % (name, value))
    for key, kind, value, grand, node_end in version_nodes(data, children, end, errors):
        if key == "StringFileInfo":
            for table, _, _, strings, table_end in version_nodes(data, grand, node_end, errors):
                lines.append("StringFileInfo " + table)
                for name, kind, value, _, _ in version_nodes(data, strings, table_end, errors):
                    if kind != 1:
                        errors.append("string %r is not marked as text" % name)
                    lines.append('  "%s" = "%s"' % (name, text_value(value)))
        elif key == "VarFileInfo":
            for name, _, value, _, _ in version_nodes(data, grand, node_end, errors):
                pairs = struct.unpack("<%dH" % (len(value) // 2), value)
                lines.append("VarFileInfo %s %s" % (name, " ".join(
                    "0x%04x,%d" % (pairs[i], pairs[i + 1]) for i in range(0, len(pairs) - 1, 2))))
        else:
            lines.append("unknown block " + key)
    return lines + ["error: " + e for e in errors]


# ---- manifest ----

def decode_manifest(data):
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return ["error: manifest is not well-formed XML: %s" % error]
    local = lambda element: element.tag.rsplit("}", 1)[-1]
    attrs = lambda element: " ".join("%s=%s" % kv for kv in sorted(element.attrib.items()))
    lines = ["assembly %s %s" % (root.tag.split("}")[0].lstrip("{"), attrs(root))]
    for element in root.iter():
        name = local(element)
        if element is root:
            continue
        if name == "assemblyIdentity":
            parent = "dependency" if element in root.findall(".//{*}dependentAssembly/*") else "own"
            lines.append("%s assemblyIdentity %s" % (parent, attrs(element)))
        elif name in ("requestedExecutionLevel", "supportedOS"):
            lines.append("%s %s" % (name, attrs(element)))
        elif name.lower().startswith("dpiaware"):
            lines.append("%s %s" % (name, (element.text or "").strip()))
    return lines


# ---- icons ----

def decode_png(data):
    """(width, height, RGBA rows) of an 8-bit RGBA PNG; raises ValueError otherwise."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    offset, chunks, header = 8, [], None
    while offset < len(data):
        length, kind = struct.unpack_from(">I4s", data, offset)
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        offset += 12 + length
    width, height, depth, color_type, _, _, interlace = header
    if depth != 8 or color_type != 6 or interlace:
        raise ValueError("PNG is not 8-bit RGBA without interlacing")
    raw = zlib.decompress(b"".join(chunks))
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        previous = line
    return width, height, rows


def decode_dib(data, size, bits):
    """Per pixel (r, g, b, alpha or None, mask bit) of an icon DIB, top-down; raises ValueError."""
    (header, width, height, planes, bit_count, compression, _, _, _, used,
     _) = struct.unpack_from("<IiiHHIIiiII", data, 0)
    if header != 40 or width != size or height != 2 * size or planes != 1 or bit_count != bits:
        raise ValueError("header says %dx%d (height %d), %d planes, %d bits" %
                         (width, width, height, planes, bit_count))
    if compression != 0:
        raise ValueError("compression %d, not BI_RGB" % compression)
    colors = (used or 1 << bits) if bits <= 8 else 0
    palette = [tuple(data[40 + 4 * i:43 + 4 * i][::-1]) for i in range(colors)]
    color_row = (size * bits + 31) // 32 * 4
    mask_row = (size + 31) // 32 * 4
    pixels_at = 40 + 4 * colors
    mask_at = pixels_at + color_row * size
    expected = mask_at + mask_row * size
    if len(data) != expected:
        raise ValueError("%d bytes, not %d (header, palette, colour rows, AND mask)" %
                         (len(data), expected))
    out = []
    for y in range(size):
        color = data[pixels_at + color_row * (size - 1 - y):]
        mask = data[mask_at + mask_row * (size - 1 - y):]
        for x in range(size):
            masked = (mask[x // 8] >> (7 - x % 8)) & 1
            if bits == 32:
                b, g, r, a = color[4 * x:4 * x + 4]
                out.append((r, g, b, a, masked))
            else:
                index = (color[x * bits // 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1)
                if index >= len(palette):
                    raise ValueError("pixel %d,%d uses colour %d of %d" %
                                     (x, y, index, len(palette)))
                out.append(palette[index] + (None, masked))
    return out


def smoothed_luma(pixels, size, opaque):
    luma = [(299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 if o else 0
            for p, o in zip(pixels, opaque)]
    out = []
    for y in range(size):
        for x in range(size):
            values = [luma[yy * size + xx] for yy in range(max(0, y - 1), min(size, y + 2))
                      for xx in range(max(0, x - 1), min(size, x + 2))]
            out.append(sum(values) / len(values))
    return out


def correlation(a, b):
    n = len(a)
    mean_a, mean_b = sum(a) / n, sum(b) / n
    cov = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    var_a = sum((x - mean_a) ** 2 for x in a)
    var_b = sum((y - mean_b) ** 2 for y in b)
    return cov / (var_a * var_b) ** 0.5 if var_a > 0 and var_b > 0 else 0.0


def compare_with_reference(name, size, bits, pixels, reference, errors, notes):
    opaque = [p[3] >= OPAQUE_ALPHA for p in reference]
    mask_wrong = sum(1 for p, o in zip(pixels, opaque) if p[4] != (0 if o else 1))
    if mask_wrong:
        errors.append("%s: AND mask differs from alpha < %d at %d pixels" %
                      (name, OPAQUE_ALPHA, mask_wrong))
    if bits <= 8:
        tinted = sum(1 for p in pixels if p[4] and p[:3] != (0, 0, 0))
        if tinted:
            errors.append("%s: %d transparent pixels are not black" % (name, tinted))
        differences = [abs(p[c] - r[c]) for p, r, o in zip(pixels, reference, opaque) if o
                       for c in range(3)]
        mean = sum(differences) / max(1, len(differences))
        notes.append("%s: mean channel difference %.2f" % (name, mean))
        if bits in MAX_MEAN_DIFFERENCE and mean > MAX_MEAN_DIFFERENCE[bits]:
            errors.append("%s: colours differ from the 32-bit image by %.1f on average (at most "
                          "%.1f)" % (name, mean, MAX_MEAN_DIFFERENCE[bits]))
    r = correlation(smoothed_luma(pixels, size, opaque), smoothed_luma(reference, size, opaque))
    notes.append("%s: luminance correlation %.4f" % (name, r))
    if r < MIN_LUMA_CORRELATION[bits]:
        errors.append("%s: picture does not look like the 32-bit image (luminance correlation "
                      "%.3f, at least %.3f)" % (name, r, MIN_LUMA_CORRELATION[bits]))


def decode_icons(group, pattern, notes):
    lines, errors = [], []
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if reserved != 0 or kind != 1 or len(group) != 6 + 14 * count:
        return ["error: icon group header: reserved %d, type %d, %d entries in %d bytes" %
                (reserved, kind, count, len(group))]
    images = []
    for i in range(count):
        width, height, colors, _, planes, bits, size_in_bytes, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        name = "%dx%d %d-bit" % (size, height or 256, bits)
        try:
            with open(pattern.replace("{id}", str(icon_id)), "rb") as file:
                data = file.read()
        except OSError as error:
            errors.append("%s: RT_ICON %d: %s" % (name, icon_id, error))
            lines.append(name + " missing")
            continue
        if planes != 1 or colors != (1 << bits if bits < 8 else 0) or size_in_bytes != len(data):
            errors.append("%s: group entry says %d planes, %d colours, %d bytes (image has %d)" %
                          (name, planes, colors, size_in_bytes, len(data)))
        try:
            if data[:8] == b"\x89PNG\r\n\x1a\n":
                fmt = "png"
                png_width, png_height, rows = decode_png(data)
                if (png_width, png_height) != (size, size) or bits != 32:
                    raise ValueError("PNG of %dx%d in a %s entry" % (png_width, png_height, name))
                pixels = [tuple(row[4 * x:4 * x + 4]) + (int(row[4 * x + 3] < OPAQUE_ALPHA),)
                          for row in rows for x in range(size)]
            else:
                fmt = "dib"
                pixels = decode_dib(data, size, bits)
        except (ValueError, struct.error, zlib.error, TypeError) as error:
            errors.append("%s: %s" % (name, error))
            lines.append(name + " unreadable")
            continue
        lines.append("%s %s" % (name, fmt))
        images.append((name, size, bits, pixels))
    references = {size: pixels for _, size, bits, pixels in images if bits == 32}
    for name, size, bits, pixels in images:
        if size not in references:
            errors.append("%s: no 32-bit image of that size to compare with" % name)
        else:
            compare_with_reference(name, size, bits, pixels, references[size], errors, notes)
    return lines + ["error: " + e for e in errors]


def main(argv):
    if len(argv) == 3 and argv[1] == "version":
        lines = decode_version(open(argv[2], "rb").read())
    elif len(argv) == 3 and argv[1] == "manifest":
        lines = decode_manifest(open(argv[2], "rb").read())
    elif len(argv) == 4 and argv[1] == "icons":
        notes = []
        lines = decode_icons(open(argv[2], "rb").read(), argv[3], notes)
        for note in notes:
            print("note: " + note, file=sys.stderr)
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
