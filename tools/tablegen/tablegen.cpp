// tools/tablegen — compiles the balance tables (CSV) into constant C++ arrays.
//
//   tablegen --cpp OUT.cpp --header OUT.h  HOLDER NAME ROWS COLS FILE.csv  [HOLDER NAME ROWS COLS FILE.csv
//   ...]
//
// Each CSV has one header row naming its columns, then ROWS rows of COLS 32-bit integers. Blank lines
// and lines starting with '#' are skipped. Any fault stops the build with "file:line:column: error: ..."
// so a designer can jump straight to the bad cell, and nothing is written.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Table {
    std::string holder;
    std::string name;
    int rows = 0;
    int cols = 0;
    std::string path;
    std::vector<std::string> columnNames;
    std::vector<std::int32_t> cells;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    std::exit(1);
}

std::string Where(const std::string& path, int line, int col) {
    return path + ":" + std::to_string(line) + ":" + std::to_string(col);
}

std::string Trim(const std::string& s, std::size_t* lead) {
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    std::size_t e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    *lead = b;
    return s.substr(b, e - b);
}

struct Cell {
    std::string text;
    int column;  // 1-based character column of the cell's first non-blank character
};

std::vector<Cell> Split(const std::string& line) {
    std::vector<Cell> out;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = line.find(',', start);
        std::string raw = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::size_t lead = 0;
        std::string text = Trim(raw, &lead);
        out.push_back({text, static_cast<int>(start + lead + 1)});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool ParseInt32(const std::string& text, std::int32_t* value) {
    if (text.empty()) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

void Load(Table& t) {
    std::ifstream in(t.path, std::ios::binary);
    if (!in) Fail(t.path, "cannot open the table file");
    std::string line;
    int lineNo = 0;
    int dataRows = 0;
    bool haveHeader = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // spreadsheet BOM
        std::size_t lead = 0;
        std::string trimmed = Trim(line, &lead);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<Cell> cells = Split(line);
        if (static_cast<int>(cells.size()) != t.cols) {
            int col = cells.size() > static_cast<std::size_t>(t.cols) ? cells[t.cols].column
                                                                      : static_cast<int>(line.size()) + 1;
            Fail(Where(t.path, lineNo, col), "expected " + std::to_string(t.cols) + " columns, found " +
                                                 std::to_string(cells.size()) +
                                                 (haveHeader ? "" : " in the header row"));
        }
        if (!haveHeader) {
            for (const Cell& c : cells) {
                if (c.text.empty())
                    Fail(Where(t.path, lineNo, c.column), "empty column name in the header row");
                t.columnNames.push_back(c.text);
            }
            haveHeader = true;
            continue;
        }
        ++dataRows;
        if (dataRows > t.rows) {
            Fail(Where(t.path, lineNo, 1), "more than the expected " + std::to_string(t.rows) + " rows");
        }
        for (const Cell& c : cells) {
            std::int32_t v = 0;
            if (!ParseInt32(c.text, &v)) {
                Fail(Where(t.path, lineNo, c.column), "'" + c.text + "' is not a 32-bit integer (column '" +
                                                          t.columnNames[t.cells.size() % t.cols] + "')");
            }
            t.cells.push_back(v);
        }
    }
    if (!haveHeader) Fail(Where(t.path, lineNo + 1, 1), "no header row");
    if (dataRows != t.rows) {
        Fail(Where(t.path, lineNo + 1, 1),
             "expected " + std::to_string(t.rows) + " rows, found " + std::to_string(dataRows));
    }
}

std::string Identifier(const Table& t) {
    return "k" + t.holder + "_" + t.name;
}

std::string Source(const std::vector<Table>& tables, const std::string& headerName) {
    std::ostringstream o;
    o << "// Generated by tools/tablegen from core/tables/*.csv. Do not edit; edit the CSV.\n"
      << "#include \"core/tables/Tables.h\"\n#include \"" << headerName
      << "\"\n\nnamespace lanehop {\nnamespace {\n\n";
    for (const Table& t : tables) {
        o << "// " << t.path << "\n// ";
        for (std::size_t c = 0; c < t.columnNames.size(); ++c)
            o << (c ? ", " : "") << t.columnNames[c];
        o << "\nconstexpr std::int32_t " << Identifier(t) << "[" << t.rows * t.cols << "] = {\n";
        for (int r = 0; r < t.rows; ++r) {
            o << "    ";
            for (int c = 0; c < t.cols; ++c)
                o << t.cells[r * t.cols + c] << ",";
            o << "\n";
        }
        o << "};\n\n";
    }
    o << "}  // namespace\n\n";
    for (const Table& t : tables) {
        o << "const IntTable " << t.holder << "::" << t.name << "{\"" << t.name << "\", " << Identifier(t)
          << ", " << t.rows << ", " << t.cols << "};\n";
    }
    o << "\n}  // namespace lanehop\n";
    return o.str();
}

std::string Header(const std::vector<Table>& tables) {
    std::ostringstream o;
    o << "// Generated by tools/tablegen from core/tables/*.csv. Do not edit; edit the CSV.\n"
      << "// The shapes the build compiled, so code can check its column constants against them.\n"
      << "#pragma once\n\nnamespace lanehop::generated {\n\n";
    for (const Table& t : tables) {
        o << "constexpr int k" << t.name << "Rows = " << t.rows << ";\n";
        o << "constexpr int k" << t.name << "Cols = " << t.cols << ";\n";
    }
    o << "\n}  // namespace lanehop::generated\n";
    return o.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) Fail(path, "cannot write the generated file");
}

int ParseCount(const std::string& s, const char* what) {
    std::int32_t v = 0;
    if (!ParseInt32(s, &v) || v <= 0) Fail("tablegen", std::string("bad ") + what + " '" + s + "'");
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cppPath, headerPath;
    std::vector<Table> tables;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--cpp" && i + 1 < args.size()) {
            cppPath = args[i + 1];
            i += 2;
        } else if (args[i] == "--header" && i + 1 < args.size()) {
            headerPath = args[i + 1];
            i += 2;
        } else if (i + 5 <= args.size()) {
            Table t;
            t.holder = args[i];
            t.name = args[i + 1];
            t.rows = ParseCount(args[i + 2], "row count");
            t.cols = ParseCount(args[i + 3], "column count");
            t.path = args[i + 4];
            tables.push_back(t);
            i += 5;
        } else {
            Fail("tablegen",
                 "usage: tablegen --cpp OUT.cpp --header OUT.h HOLDER NAME ROWS COLS FILE.csv ...");
        }
    }
    if (cppPath.empty() || headerPath.empty() || tables.empty()) {
        Fail("tablegen", "usage: tablegen --cpp OUT.cpp --header OUT.h HOLDER NAME ROWS COLS FILE.csv ...");
    }
    for (Table& t : tables)
        Load(t);
    std::string headerName = headerPath.substr(headerPath.find_last_of('/') + 1);
    Write(headerPath, Header(tables));
    Write(cppPath, Source(tables, headerName));
    return 0;
}
