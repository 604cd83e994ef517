// The writer thread of a storing archive: order, position and failures of a long store.
#include "CArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CFile.h"
#include "StoredBytes.h"
#include "TestPaths.h"

namespace {

// A long store goes to the file through a writer thread: fields, runs, writes longer than a
// buffer and the position asked for on the way must come out as a memory file (written without
// one) has them, whether the archive is closed or only destroyed.
TEST(CArchiveThreadsTest, ALongStoreReachesTheFileInOrderClosedOrNot)
{
    std::vector<ULONGLONG> positions;
    auto write = [&positions](CArchive& ar) {
        std::vector<BYTE> block(300 * 1024);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = BYTE(i * 7);
        for (int i = 0; i < 200000; ++i) {
            CFieldWriter out(ar.Reserve(5));
            out << std::int32_t(i) << (i % 2 == 0);
            ar << std::int16_t(i);
            if (i % 50000 == 0) {
                positions.push_back(ar.GetStorePosition());
                ar.Write(block.data(), UINT(block.size()));
            }
        }
        ar << CString("尾");
    };
    positions.clear();
    const std::vector<BYTE> expected = Stored(write);
    const std::vector<ULONGLONG> expectedPositions = positions;
    ASSERT_GT(expected.size(), 2u * 1024 * 1024);
    const std::string path = kiv::test::BuildPath("/archive_long_store.bin");
    for (bool close : {true, false}) {
        positions.clear();
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            write(ar);
            if (close)
                ar.Close();
        }
        CFile file(path.c_str(), CFile::modeRead);
        std::vector<BYTE> bytes(size_t(file.GetLength()));
        ASSERT_EQ(file.Read(bytes.data(), UINT(bytes.size())), bytes.size());
        EXPECT_TRUE(bytes == expected) << (close ? "closed" : "destroyed");
        EXPECT_EQ(positions, expectedPositions);
    }
    CFile::Remove(path.c_str());
}

// A file that takes the first bytes and then fails as a full disk does.
class CFillingFile : public CFile {
public:
    explicit CFillingFile(size_t room) : m_room(room) {}
    void Write(const void*, UINT count) override
    {
        if (count > m_room)
            throw CFileException(CFileException::diskFull);
        m_room -= count;
        m_written += count;
    }
    size_t m_room;
    size_t m_written = 0;
};

// A write that fails part-way through a long store, once the writes go through the writer thread,
// is one exception of the file at the next hand-over or at the latest at Close; nothing is written
// after it, and the archive ends without waiting forever, closed or not.
TEST(CArchiveThreadsTest, AFailedWriteOfALongStoreIsReported)
{
    for (bool close : {true, false}) {
        CFillingFile file(1024 * 1024);
        bool thrown = false;
        try {
            CArchive ar(&file, CArchive::store);
            for (int i = 0; i < 1000000; ++i)
                ar << std::int32_t(i);
            if (close)
                ar.Close();
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::diskFull);
            thrown = true;
        }
        EXPECT_TRUE(thrown) << (close ? "closed" : "destroyed");
        EXPECT_LE(file.m_written, 1024u * 1024);
    }
}

}  // namespace
