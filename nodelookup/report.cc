#include "nodelookup/report.h"

#include <unistd.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/glyphs.h"

namespace nodelookup {

namespace {

// Columns of a UTF-8 text: its characters, each taken as one column.
std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view Sequence(Color c) {
  switch (c) {
    case Color::kBold:
      return "\x1b[1m";
    case Color::kCyan:
      return "\x1b[36m";
    case Color::kYellow:
      return "\x1b[33m";
    case Color::kRed:
      return "\x1b[31m";
    case Color::kGreen:
      return "\x1b[32m";
    case Color::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string Utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127)
      out += ch;
    else
      out += platform::GlyphUtf8(c);
  }
  return out;
}

std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char ch : cp437) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 32 && c < 127) {
      out += ch;
    } else if (c < 32) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += platform::GlyphUtf8(c);
    }
  }
  return out + "\"";
}

std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += JsonString(key) + ':' + value;
  }
  return out + "}";
}

std::string AlignedRows(const std::vector<Row>& rows, bool color) {
  std::vector<std::size_t> width;
  for (const Row& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (width.size() <= i) width.push_back(0);
      width[i] = std::max(width[i], Columns(row[i].text));
    }
  std::string out;
  for (const Row& row : rows) {
    std::string line;
    std::size_t pending = 0;  // blanks owed before the next text
    for (std::size_t i = 0; i < row.size(); ++i) {
      const Cell& cell = row[i];
      std::size_t fill = width[i] - Columns(cell.text);
      if (i > 0) pending += 2;
      if (cell.right) pending += fill;
      if (!cell.text.empty()) {
        line.append(pending, ' ');
        pending = 0;
        bool paint = color && cell.color != Color::kNone;
        if (paint) line += Sequence(cell.color);
        line += cell.text;
        if (paint) line += "\x1b[0m";
      }
      if (!cell.right) pending += fill;
    }
    out += line + "\n";
  }
  return out;
}

bool StdoutTakesColor() { return platform::ConsoleUsesAnsi(STDOUT_FILENO); }

}  // namespace nodelookup
