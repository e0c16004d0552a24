/*
 * Makes a unique directory under the system temporary directory, installs it as the data root for
 * the test, and deletes the whole tree when the object goes away.
 */
#include "support/TempDataRoot.h"

#include "Platform/DataRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace olixtest {

TempDataRoot::TempDataRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "olix-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why the pattern is a
    // mutable string. On failure it returns null and m_path stays empty.
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
    if (m_path.empty() || !plat::SetDataRoot(m_path))
        ADD_FAILURE() << "cannot create a temporary data root";
}

TempDataRoot::~TempDataRoot()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing. A root that was never made is
    // skipped.
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

} // namespace olixtest
