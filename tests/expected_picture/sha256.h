// SHA-256, for holding the expected picture to the digest committed beside the art.
#pragma once

#include <string>

// Lower-case hex, as sha256sum prints it.
std::string Sha256Hex(const std::string& bytes);
