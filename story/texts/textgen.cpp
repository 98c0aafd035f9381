// story/texts/textgen — compiles the paged text tables (TSV) into constant C++ arrays.
//
//   textgen --cpp OUT.cpp --header OUT.h  NAME ROWS MIN MAX FILE.tsv  [NAME ROWS MIN MAX FILE.tsv ...]
//
// Each line of a file is one row: the text, one tab, the row's integer (MIN … MAX). In the text "\n"
// is a line break; no other backslash is allowed. Blank lines and lines starting with '#' are skipped.
// Any fault stops the build with "file:line: error: ..." and nothing is written.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string text;  // with real line breaks
    int value = 0;
};

struct Table {
    std::string name;
    int rows = 0;
    int lo = 0;
    int hi = 0;
    std::string path;
    std::vector<Row> data;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    std::exit(1);
}

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

bool ParseInt(const std::string& s, int* out) {
    if (s.empty() || s.size() > 9) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    *out = std::atoi(s.c_str());
    return true;
}

void Read(Table& t) {
    std::ifstream in(t.path, std::ios::binary);
    if (!in) Fail(t.path, "cannot open the file");
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string where = t.path + ":" + std::to_string(lineNo);
        if (!ValidUtf8(line)) Fail(where, "the line is not UTF-8");
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) Fail(where, "expected the text, a tab and the row's number");
        if (line.find('\t', tab + 1) != std::string::npos) Fail(where, "more than one tab");
        std::string raw = line.substr(0, tab);
        Row row;
        if (!ParseInt(line.substr(tab + 1), &row.value)) Fail(where, "the row's number is not an integer");
        if (row.value < t.lo || row.value > t.hi)
            Fail(where, "the row's number " + std::to_string(row.value) + " is outside " +
                            std::to_string(t.lo) + " … " + std::to_string(t.hi));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                row.text += raw[i];
                continue;
            }
            if (i + 1 < raw.size() && raw[i + 1] == 'n') {
                row.text += '\n';
                ++i;
            } else {
                Fail(where, "only \\n may follow a backslash");
            }
        }
        if (row.text.empty()) Fail(where, "the text is empty");
        t.data.push_back(std::move(row));
    }
    if (static_cast<int>(t.data.size()) != t.rows)
        Fail(t.path,
             "has " + std::to_string(t.data.size()) + " rows, " + std::to_string(t.rows) + " expected");
}

std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::string cppPath, headerPath;
    std::vector<Table> tables;
    int i = 1;
    while (i < argc) {
        std::string a = argv[i];
        if (a == "--cpp" && i + 1 < argc) {
            cppPath = argv[i + 1];
            i += 2;
        } else if (a == "--header" && i + 1 < argc) {
            headerPath = argv[i + 1];
            i += 2;
        } else if (i + 4 < argc) {
            Table t;
            t.name = a;
            if (!ParseInt(argv[i + 1], &t.rows) || !ParseInt(argv[i + 2], &t.lo) ||
                !ParseInt(argv[i + 3], &t.hi))
                Fail("textgen", "bad numbers for table " + a);
            t.path = argv[i + 4];
            tables.push_back(std::move(t));
            i += 5;
        } else {
            Fail("textgen", "usage: textgen --cpp OUT.cpp --header OUT.h NAME ROWS MIN MAX FILE ...");
        }
    }
    if (cppPath.empty() || headerPath.empty() || tables.empty()) Fail("textgen", "nothing to do");
    for (Table& t : tables)
        Read(t);

    std::ostringstream h, c;
    h << "// Generated by story/texts/textgen from the TSV files of story/texts/; do not edit.\n"
      << "#pragma once\n#include \"story/PagedTextTable.h\"\n\nnamespace lanehop::storytexts {\n\n";
    c << "// Generated by story/texts/textgen from the TSV files of story/texts/; do not edit.\n"
      << "#include \"StoryTextsData.h\"\n\nnamespace lanehop::storytexts {\n\n";
    for (const Table& t : tables) {
        h << "extern const PagedTextTable " << t.name << ";\n";
        c << "static constexpr PagedTextRow k" << t.name << "[] = {\n";
        for (const Row& r : t.data)
            c << "    {" << Literal(r.text) << ", " << r.value << "},\n";
        c << "};\nconst PagedTextTable " << t.name << "{\"" << t.name << "\", k" << t.name << "};\n\n";
    }
    h << "\n}  // namespace lanehop::storytexts\n";
    c << "}  // namespace lanehop::storytexts\n";

    std::ofstream ho(headerPath, std::ios::binary), co(cppPath, std::ios::binary);
    if (!ho || !co) Fail("textgen", "cannot write the output files");
    ho << h.str();
    co << c.str();
    return 0;
}
