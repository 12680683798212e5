// Build-time tool: expands the #include lines of the root kernel file into one OpenCL C text.
// usage: kernel_source_assembler OUTPUT ROOT INCLUDE_DIR...
// Every file is inserted once (headers behave as if they had #pragma once) and is framed by #line
// directives naming it relative to its include folder, so build logs point at the right header.
// The output depends only on the files' contents and relative names, never on absolute paths.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Assembler {
    std::vector<std::string> include_dirs;
    std::set<std::string> seen;
    std::ostringstream out;

    static bool read(const std::string& path, std::string& text) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        return true;
    }

    // Resolves a quoted include against the folder of the including file first, then the include folders.
    bool resolve(const std::string& name, const std::string& from_dir, const std::string& from_rel_dir,
                 std::string& path, std::string& rel) {
        std::vector<std::pair<std::string, std::string>> candidates;
        candidates.emplace_back(from_dir + "/" + name, from_rel_dir.empty() ? name : from_rel_dir + "/" + name);
        for (const auto& dir : include_dirs) candidates.emplace_back(dir + "/" + name, name);
        for (auto& c : candidates) {
            std::ifstream probe(c.first);
            if (probe) {
                path = c.first;
                rel = c.second;
                return true;
            }
        }
        return false;
    }

    static std::string dir_of(const std::string& path) {
        auto pos = path.rfind('/');
        return pos == std::string::npos ? std::string() : path.substr(0, pos);
    }

    // Parses `#include "name"` (spaces allowed around '#'); returns false for any other line.
    static bool include_target(const std::string& line, std::string& name) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') return false;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
        i = line.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
        char close = line[i] == '"' ? '"' : '>';
        size_t end = line.find(close, i + 1);
        if (end == std::string::npos) return false;
        name = line.substr(i + 1, end - i - 1);
        return true;
    }

    static bool is_pragma_once(const std::string& line) {
        std::istringstream s(line);
        std::string a, b, c;
        s >> a;
        if (a == "#") {
            s >> b >> c;
            return b == "pragma" && c == "once";
        }
        if (a == "#pragma") {
            s >> b;
            return b == "once";
        }
        return false;
    }

    bool emit(const std::string& path, const std::string& rel) {
        if (!seen.insert(rel).second) return true;
        std::string text;
        if (!read(path, text)) {
            std::cerr << "kernel_source_assembler: cannot read " << path << "\n";
            return false;
        }
        out << "#line 1 \"" << rel << "\"\n";
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string name;
            if (include_target(line, name)) {
                std::string child_path, child_rel;
                if (!resolve(name, dir_of(path), dir_of(rel), child_path, child_rel)) {
                    std::cerr << rel << ":" << number << ": cannot find included file \"" << name << "\"\n";
                    return false;
                }
                if (!seen.count(child_rel)) {
                    if (!emit(child_path, child_rel)) return false;
                    out << "#line " << number + 1 << " \"" << rel << "\"\n";
                } else {
                    out << "\n";
                }
                continue;
            }
            if (is_pragma_once(line)) {
                out << "\n";
                continue;
            }
            out << line << "\n";
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: kernel_source_assembler OUTPUT ROOT [INCLUDE_DIR...]\n";
        return 2;
    }
    Assembler a;
    for (int i = 3; i < argc; ++i) a.include_dirs.emplace_back(argv[i]);
    std::string root = argv[2];
    auto pos = root.rfind('/');
    std::string rel = pos == std::string::npos ? root : root.substr(pos + 1);
    if (!a.emit(root, rel)) return 1;

    std::string text = a.out.str();
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::cerr << "kernel_source_assembler: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::cerr << "kernel_source_assembler: cannot rename " << tmp << "\n";
        return 1;
    }
    return 0;
}
