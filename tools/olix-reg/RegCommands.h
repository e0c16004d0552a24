#pragma once
// The commands of olix-reg on an open registry; each writes its output to `out`, its complaint to
// `err`, and returns the exit status (0 done, 1 failed, 2 bad use).
#include <cstdio>
#include <string>
#include <vector>

namespace olixreg {

int List(const std::string& key, FILE* out, FILE* err);
int Get(const std::string& key, const std::string& value, FILE* out, FILE* err);
int Set(const std::string& key, const std::string& value, const std::string& type,
        const std::vector<std::string>& data, FILE* err);
int Delete(const std::string& key, const std::string* value, FILE* err);

} // namespace olixreg
