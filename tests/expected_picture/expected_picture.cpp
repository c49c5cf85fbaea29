// The title picture as the window must show it: decoded and scaled by the toolkit, and held to
// the digest committed beside the art.
#include "tests/expected_picture/expected_picture.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "tests/expected_picture/sha256.h"
#include "tests/window_layout.h"
#include "toolkit/graphics/picture.h"

namespace expected_picture {

namespace {

std::string ArtPath(const char* name) { return std::string(kArtFolder) + "/" + name; }

// The first line that is not a comment.
std::string DigestIn(const std::string& digest_file) {
  std::istringstream lines(digest_file);
  for (std::string line; std::getline(lines, line);) {
    // A line that is neither empty nor a comment decides the outcome: if it is malformed the
    // search ends, and later lines are not tried.
    if (line.empty() || line[0] == '#') continue;
    // Cutting at the first blank, tab or carriage return accepts a file name after the digest, as
    // sha256sum writes it, and CRLF line ends.
    std::string digest = line.substr(0, line.find_first_of(" \t\r"));
    bool hex = digest.size() == 64;
    // The cast matters because isxdigit is undefined for a negative char.
    for (char c : digest) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) break;
    return digest;
  }
  throw std::runtime_error(ArtPath(kDigestName) + " holds no SHA-256; write it with " +
                           kUpdateCommand);
}

}  // namespace

Picture ExpectedTitle(const std::string& png_file, const std::string& digest_file) {
  const std::string want = DigestIn(digest_file);
  Picture picture = ScaledTitle(png_file);
  // Hashing the PPM rather than the bare pixels puts width and height under the digest too.
  const std::string got = Sha256Hex(Ppm(picture));
  if (got != want)
    throw std::runtime_error(
        ArtPath(kTitleName) + " scaled to " + std::to_string(picture.width) + "x" +
        std::to_string(picture.height) + " has SHA-256 " + got + ", not the " + want + " of " +
        ArtPath(kDigestName) + ": either the scaler (toolkit/graphics/picture.cpp) or the art " +
        "changed. If the art was regenerated on purpose, update the digest (it checks the " +
        "picture against ImageMagick first): " + kUpdateCommand);
  return picture;
}

Picture ScaledTitle(const std::string& png_file) {
  constexpr int kPictureWidth = LAYOUT_PICTURE_SCALED_WIDTH;
  constexpr int kPictureHeight = LAYOUT_PICTURE_SCALED_HEIGHT;
  gfx::Bitmap scaled;
  try {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png_file.data());
    scaled = ScaleBitmap(DecodePng(bytes, png_file.size()), kPictureWidth, kPictureHeight);
  } catch (const Exception& e) {
    // Rethrown as std::runtime_error, the type the header promises and main's handler for
    // std::exception catches.
    throw std::runtime_error(ArtPath(kTitleName) + ": " + e.Message());
  }
  if (scaled.width != kPictureWidth || scaled.height != kPictureHeight)
    throw std::runtime_error("ScaleBitmap gave " + std::to_string(scaled.width) + "x" +
                             std::to_string(scaled.height) + " for " + ArtPath(kTitleName));
  Picture picture;
  picture.width = scaled.width;
  picture.height = scaled.height;
  // Widening to size_t first keeps the product out of int arithmetic; 585x512 needs 898560 bytes.
  picture.rgb.reserve(std::size_t(scaled.width) * scaled.height * 3);
  // Takes the first three of every four bytes and drops alpha without blending: source bytes 4 to
  // 6 become bytes 3 to 5.
  for (std::size_t i = 0; i < scaled.rgba.size(); i += 4)
    picture.rgb.insert(picture.rgb.end(), &scaled.rgba[i], &scaled.rgba[i] + 3);
  return picture;
}

std::string Ppm(const Picture& picture) {
  // For 585x512 the header is 15 bytes, and the samples must follow its last newline directly.
  std::string ppm = "P6\n" + std::to_string(picture.width) + " " +
                    std::to_string(picture.height) + "\n255\n";
  return ppm.append(picture.rgb.begin(), picture.rgb.end());
}

}  // namespace expected_picture
