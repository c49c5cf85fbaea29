// Settings in INI form, read once from a file and held in memory. Never written.
//
// Rules (any bytes are valid text; nothing is an error):
//   - A UTF-8 byte-order mark at the start is skipped; lines end at LF, a CR before it is
//     dropped; the last line needs no line end.
//   - Spaces and tabs around section names, keys and values are trimmed.
//   - "[name]" starts a section; a line starting with ';' or '#' is a comment.
//   - "key=value" splits at the first '='; lines without '=', with an empty key, or before the
//     first section are ignored.
//   - Names are compared without regard to ASCII case. A section named twice is one section;
//     for a key given twice in a section, the first value counts.
//   - With line-feed escaping on, "\n" in a value reads as a line feed; off, it stays as it is.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
 public:
  // Reads the whole file; a file that is not there gives no sections. Raises EFileError when
  // the file exists and cannot be read.
  explicit TIniFile(const std::string& file_name, bool escape_line_feeds = true);

  // The same rules, over text already in memory.
  static TIniFile FromText(const std::string& text, bool escape_line_feeds = true);

  const std::string& FileName() const { return file_name_; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // its keys
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

 private:
  struct Entry {
    std::string_view key, value;
  };
  struct Section {
    std::string_view name;
    std::vector<Entry> entries;  // in file order: for a key given twice, the first counts
  };
  TIniFile() = default;
  void Parse(std::string text);
  const Section* Find(std::string_view section) const;
  const Entry* Find(std::string_view section, std::string_view key) const;

  std::string file_name_;
  bool escape_line_feeds_ = true;
  // Names and values are views into the text; it lives on the heap so moves keep them valid.
  std::unique_ptr<std::string> text_;
  std::deque<std::string> unescaped_;  // values that escaping changed
  std::vector<Section> sections_;
};
