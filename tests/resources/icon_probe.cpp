// icon-probe.exe: checks, with the system's own icon functions, that an executable's icon group
// MAINICON is the emblem: which image is chosen per size and depth, and what the chosen 32x32
// image draws compared with the emblem picture.
//
//   icon-probe EXE EMBLEM_32_BMP
//
// EMBLEM_32_BMP is the emblem as artgen writes it (32x32, 32-bit BGRA, straight alpha,
// bottom-up). Prints "PASS name" / "FAIL name: why" lines; exits 1 when any check failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int failures = 0;

// Which Wine runs the probe: the check names start with it.
#ifdef _WIN64
constexpr char kWine[] = "wine64";
#else
constexpr char kWine[] = "wine32";
#endif

void Report(bool ok, const char* name, const std::string& why) {
  if (ok) {
    std::printf("PASS %s: %s\n", kWine, name);
  } else {
    std::printf("FAIL %s: %s: %s\n", kWine, name, why.c_str());
    ++failures;
  }
}

#pragma pack(push, 2)
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
struct GroupHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

std::string Describe(const GroupEntry& e) {
  return std::to_string(e.width ? e.width : 256) + "x" + std::to_string(e.height ? e.height : 256) +
         " " + std::to_string(e.bits) + "-bit";
}

// Straight-alpha BGRA rows, top-down, of a 32x32 32-bit bottom-up BMP; empty when unreadable.
std::vector<BYTE> ReadEmblem(const wchar_t* path) {
  std::vector<BYTE> file;
  if (FILE* f = _wfopen(path, L"rb")) {
    BYTE buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      file.insert(file.end(), buffer, buffer + n);
    std::fclose(f);
  }
  if (file.size() != 54 + 32 * 32 * 4 || file[0] != 'B' || file[1] != 'M' || file[28] != 32)
    return {};
  std::vector<BYTE> rows(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    std::copy_n(&file[54 + (31 - y) * 32 * 4], 32 * 4, &rows[y * 32 * 4]);
  return rows;
}

// What DrawIconEx puts on a 32x32 background of `background` (0x00RRGGBB), as BGRA rows.
std::vector<BYTE> DrawOn(HICON icon, DWORD background) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<BYTE> out;
  if (dc && bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < 32 * 32; ++i) pixels[i] = background;
    DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    GdiFlush();
    out.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 32 * 32 * 4);
    SelectObject(dc, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return out;
}

// Largest channel difference between the drawn icon and the emblem composited on `background`.
int CompareWithEmblem(const std::vector<BYTE>& drawn, const std::vector<BYTE>& emblem,
                      DWORD background) {
  int worst = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    const int alpha = emblem[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
      const int back = (background >> (8 * c)) & 0xFF;  // B, G, R
      const int expected = (emblem[i * 4 + c] * alpha + back * (255 - alpha) + 127) / 255;
      worst = std::max(worst, std::abs(drawn[i * 4 + c] - expected));
    }
  }
  return worst;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon-probe EXE EMBLEM_32_BMP\n");
    return 2;
  }
  HMODULE module =
      LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    Report(false, "icon group MAINICON found",
           "cannot open the executable, error " + std::to_string(GetLastError()));
    return 1;
  }
  HRSRC group_resource = FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
  const auto* group = group_resource
      ? static_cast<const BYTE*>(LockResource(LoadResource(module, group_resource)))
      : nullptr;
  Report(group != nullptr, "icon group MAINICON found",
         "FindResourceW(MAINICON, RT_GROUP_ICON) found nothing");
  if (!group) return 1;
  const auto* header = reinterpret_cast<const GroupHeader*>(group);
  const auto* entries = reinterpret_cast<const GroupEntry*>(group + sizeof(GroupHeader));

  // The image the system picks for a size and flags, as "WxH N-bit".
  auto chosen = [&](int size, UINT flags) -> std::string {
    int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, size, size, flags);
    for (int i = 0; i < header->count; ++i)
      if (entries[i].id == id) return Describe(entries[i]);
    return "no image (id " + std::to_string(id) + ")";
  };
  struct Case {
    int size;
    UINT flags;
    const char* expected;
  };
  const Case cases[] = {
      {16, LR_DEFAULTCOLOR, "16x16 32-bit"},   {32, LR_DEFAULTCOLOR, "32x32 32-bit"},
      {48, LR_DEFAULTCOLOR, "48x48 32-bit"},   {256, LR_DEFAULTCOLOR, "256x256 32-bit"},
      {16, LR_MONOCHROME, "16x16 1-bit"},      {32, LR_MONOCHROME, "32x32 1-bit"},
      {48, LR_MONOCHROME, "48x48 1-bit"},      {256, LR_MONOCHROME, "256x256 1-bit"},
  };
  std::string wrong;
  for (const Case& c : cases) {
    std::string got = chosen(c.size, c.flags);
    if (got != c.expected)
      wrong += std::string(wrong.empty() ? "" : "; ") + "for " + std::to_string(c.size) +
               (c.flags == LR_MONOCHROME ? " monochrome" : "") + " got " + got + ", expected " +
               c.expected;
  }
  Report(wrong.empty(), "icon image chosen per size and depth", wrong);

  // What the program's LoadAppIcon asks for: the big and the small icon of the system metrics.
  std::string missing;
  for (auto [cx, cy] : {std::pair{SM_CXICON, SM_CYICON}, std::pair{SM_CXSMICON, SM_CYSMICON}}) {
    const int width = GetSystemMetrics(cx), height = GetSystemMetrics(cy);
    HICON icon = static_cast<HICON>(
        LoadImageW(module, L"MAINICON", IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
    ICONINFO info{};
    BITMAP bitmap{};
    bool ok = icon && GetIconInfo(icon, &info) && info.hbmColor &&
              GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) && bitmap.bmWidth == width &&
              bitmap.bmHeight == height;
    if (!ok)
      missing += std::string(missing.empty() ? "" : "; ") + "LoadImageW MAINICON " +
                 std::to_string(width) + "x" + std::to_string(height) +
                 (icon ? " gave a colour bitmap of another size" : " failed");
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (icon) DestroyIcon(icon);
  }
  Report(missing.empty(), "icon loads at the system icon sizes", missing);

  const std::vector<BYTE> emblem = ReadEmblem(argv[2]);
  HICON icon =
      static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  std::string differs;
  if (emblem.empty()) {
    differs = "cannot read the emblem picture (32x32 32-bit BMP expected)";
  } else if (!icon) {
    differs = "LoadImageW MAINICON 32x32 failed";
  } else {
    for (DWORD background : {0x000000u, 0xFFFFFFu, 0xFF00FFu}) {
      std::vector<BYTE> drawn = DrawOn(icon, background);
      int worst = drawn.empty() ? 255 : CompareWithEmblem(drawn, emblem, background);
      char text[96];
      std::snprintf(text, sizeof text, "%son background %06lX a channel differs by %d",
                    differs.empty() ? "" : "; ", background, worst);
      if (worst > 2) differs += text;
    }
  }
  if (icon) DestroyIcon(icon);
  Report(differs.empty(), "the 32x32 icon draws as the emblem", differs);
  FreeLibrary(module);
  return failures ? 1 : 0;
}
