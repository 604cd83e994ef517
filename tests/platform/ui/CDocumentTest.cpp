// Saving a document: a save whose last bytes cannot be written is a failed save, and a failed save
// leaves the file it was to replace as it was.
#include "CDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CArchive.h"
#include "CException.h"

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

// A document whose serialisation fails half-way, as a full disk or a bug would make it.
class CFailingDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        const std::vector<BYTE> bytes(5000, 'n');
        ar.Write(bytes.data(), UINT(bytes.size()));
        throw CArchiveException(CArchiveException::genericException);
    }
};

TEST(CDocumentTest, AFailedSaveLeavesTheOldFile)
{
    char pattern[] = "/tmp/kiv-document-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/song.kiv";
    {
        std::ofstream(path) << "the old song";
    }
    CFailingDocument document;
    document.m_bAutoDelete = FALSE;
    EXPECT_FALSE(document.OnSaveDocument(path.c_str()));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old song");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
