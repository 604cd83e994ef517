// Saving a document: a save whose last bytes cannot be written is a failed save.
#include "CDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "CArchive.h"

namespace {

class CBytesDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        const std::vector<BYTE> bytes(100, 'k');
        ar.Write(bytes.data(), UINT(bytes.size()));
    }
};

// The bytes fit the file's buffer, so only closing the file writes them and finds the disk full.
TEST(CDocumentTest, SaveThatCannotCloseItsFileFails)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CBytesDocument document;
    document.m_bAutoDelete = FALSE;
    document.SetModifiedFlag(TRUE);
    EXPECT_FALSE(document.OnSaveDocument("/dev/full"));
    EXPECT_TRUE(document.IsModified());
}

}  // namespace
