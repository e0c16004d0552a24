#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/FilePool.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The same pool rules for both kinds of file: true runs on the store, false on the plain files.
class FilePool : public olixtest::StoreFixture, public ::testing::WithParamInterface<bool> {
protected:
    CFileObject* Open(const std::string& path, const char* mode)
    {
        CFilePool& pool = CFilePool::GetInstance();
        return GetParam() ? pool.OpenStoreFile(path.c_str(), mode) : pool.OpenPlainFile(path.c_str(), mode);
    }
};

TEST_P(FilePool, HandsOutThirtyTwoFilesAndTheFirstFreeOneAgain)
{
    EXPECT_EQ(Open("\\missing", "r"), nullptr); // a failed open leaves its object free
    std::vector<CFileObject*> open;
    std::set<CFileObject*> distinct;
    for (int i = 0; i < 32; ++i) {
        CFileObject* file = Open("\\f" + std::to_string(i), "w");
        ASSERT_NE(file, nullptr) << i;
        open.push_back(file);
        distinct.insert(file);
    }
    EXPECT_EQ(distinct.size(), 32u);
    EXPECT_EQ(Open("\\f32", "w"), nullptr);

    ASSERT_TRUE(open[5]->Close());
    EXPECT_EQ(Open("\\again", "w"), open[5]);
    EXPECT_EQ(Open("\\f33", "w"), nullptr);
    for (CFileObject* file : open)
        file->Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilePool, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Store" : "Plain"; });

} // namespace
