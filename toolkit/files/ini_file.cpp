// Settings in INI form, read once from a file and held in memory.
#include "toolkit/files/ini_file.h"

#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/files/files.h"
#include "toolkit/widgetset/widgetset.h"

namespace {

// Turns INI text into a list of sections whose names, keys and values are views rather than
// copies. The constructor and FromText both end in Parse, which alone fills the list; the readers
// then scan it front to back, so the first match wins. Folding ASCII case in one place keeps the
// scans and the hash tables agreed on which names are equal.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// Hashing and comparing names without regard to ASCII case, with no copies.
struct FoldedHash {
  // Folds before mixing, so "Key" and "KEY", equal to FoldedEqual, also hash alike, as the
  // unordered containers require.
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) h = (h ^ std::uint8_t(Folded(c))) * 1099511628211ull;
    // Mixes the high half into the low one, which is all that a 32-bit size_t keeps.
    return std::size_t(h ^ (h >> 32));
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};
using NameSet = std::unordered_set<std::string_view, FoldedHash, FoldedEqual>;

std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// A backslash cannot itself be escaped: of two backslashes and an n, the first is copied and the
// second becomes a line feed with the n. One at the very end is copied too.
std::string Unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

}  // namespace

TIniFile::TIniFile(const std::string& file_name, bool escape_line_feeds)
    : file_name_(file_name), escape_line_feeds_(escape_line_feeds) {
  std::string text, reason;
  // One open decides: a file gone since any earlier test is simply absent.
  if (ws::ReadWholeFile(file_name, &text, &reason) == ws::FileRead::kFailed)
    throw EFileError("Cannot read the file \"" + file_name + "\": " + reason);
  try {
    Parse(std::move(text));
  } catch (const std::bad_alloc&) {
    *this = TIniFile();  // the text goes before anything more is asked of the heap
    // Built from the parameter, as the reset has just emptied file_name_.
    throw EFileError("Cannot read the file \"" + file_name + "\": " + ws::kNotEnoughMemory);
  }
}

TIniFile TIniFile::FromText(const std::string& text, bool escape_line_feeds) {
  TIniFile ini;
  // Set before Parse, which reads it for each value.
  ini.escape_line_feeds_ = escape_line_feeds;
  ini.Parse(text);
  return ini;
}

void TIniFile::Parse(std::string text) {
  // Stored before any view is taken: moving a short std::string copies its characters elsewhere,
  // which would leave the views dangling.
  text_ = std::make_unique<std::string>(std::move(text));
  std::string_view rest(*text_);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  // Maps a name to its position, not its address, because sections_ may move its elements as it
  // grows.
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> index;
  Section* current = nullptr;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (current && SameName(current->name, name)) continue;
      // With [A], [B], [a], the third header finds position 0, so its entries are appended to A
      // and no third section is made.
      auto [it, added] = index.try_emplace(name, sections_.size());
      if (added) sections_.push_back({name, {}});
      // Taken again after each possible push_back, which may have invalidated the old pointer.
      current = &sections_[it->second];
      continue;
    }
    std::size_t equals = line.find('=');
    if (!current || equals == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    // May be empty: "key=" is still stored, so ValueExists is true and ReadString gives an empty
    // string, not the default.
    std::string_view value = Trim(line.substr(equals + 1));
    // The deque owns the changed text, and adding to its end leaves earlier strings in place, so
    // views of them hold.
    if (escape_line_feeds_ && value.find("\\n") != std::string_view::npos)
      value = unescaped_.emplace_back(Unescaped(value));
    current->entries.push_back({key, value});
  }
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const {
  for (const Section& s : sections_)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const TIniFile::Entry* TIniFile::Find(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (SameName(e.key, key)) return &e;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
  const Entry* e = Find(section, key);
  return e ? std::string(e->value) : default_value;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.emplace_back(s.name);
  return names;
}

// An unknown section gives an empty list, just as one without keys does.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> names;
  NameSet seen;  // a key given twice is listed once
  if (const Section* s = Find(section))
    for (const Entry& e : s->entries)
      if (seen.insert(e.key).second) names.emplace_back(e.key);
  return names;
}

bool TIniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}
