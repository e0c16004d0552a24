#pragma once
// An exclusive hold on a file of the data root, the part of an open "without sharing" that keeps
// every other such open out: while one holder has the file, a second hold of it fails, in this
// process or another, with ERROR_SHARING_VIOLATION. The file is created when missing; its contents
// are left alone. The hold goes with its holder (or its process).
#include <string_view>

namespace plat {

class ExclusiveFileHold {
public:
    ExclusiveFileHold() = default;
    ~ExclusiveFileHold();
    ExclusiveFileHold(const ExclusiveFileHold&) = delete;
    ExclusiveFileHold& operator=(const ExclusiveFileHold&) = delete;

    // False, with the last error set, when the path leaves the data root, the file cannot be made
    // or another holder has it.
    bool Take(std::string_view platformPath);
    void Release();

private:
    int m_fd = -1;
};

} // namespace plat
