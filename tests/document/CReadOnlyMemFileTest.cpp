// Bytes read through the memory file as one file, whatever pieces hold them: read in chunks that
// end inside and across pieces (an empty piece among them), and after a seek to every place, back
// from the current one as the archive gives back what it read ahead, and past the end.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "CException.h"
#include "CReadOnlyMemFile.h"

namespace {

std::vector<BYTE> ReadToEnd(CReadOnlyMemFile& file, UINT chunk)
{
    std::vector<BYTE> out;
    std::vector<BYTE> buffer(chunk);
    while (const UINT n = file.Read(buffer.data(), chunk))
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

TEST(CReadOnlyMemFileTest, PiecesReadAsTheBytesTheyHoldInOrderFromEveryPlace)
{
    std::vector<BYTE> bytes(10);
    std::iota(bytes.begin(), bytes.end(), BYTE(1));
    const std::vector<std::vector<CReadOnlyMemFile::Piece>> layouts = {
        {{bytes.data(), 10}},
        {{bytes.data(), 3}, {bytes.data() + 3, 0}, {bytes.data() + 3, 5}, {bytes.data() + 8, 2}},
        {{bytes.data(), 1}, {bytes.data() + 1, 1}, {bytes.data() + 2, 8}, {bytes.data() + 10, 0}},
    };
    for (size_t layout = 0; layout < layouts.size(); ++layout) {
        for (UINT chunk : {1u, 2u, 3u, 7u, 10u, 16u}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", chunks of " + std::to_string(chunk));
            CReadOnlyMemFile file(layouts[layout]);
            EXPECT_EQ(file.GetLength(), 10u);
            EXPECT_EQ(ReadToEnd(file, chunk), bytes);
            EXPECT_EQ(file.GetPosition(), 10u);
            for (LONGLONG at = 0; at <= 10; ++at) {
                EXPECT_EQ(file.Seek(at, CFile::begin), ULONGLONG(at));
                EXPECT_EQ(ReadToEnd(file, chunk), std::vector<BYTE>(bytes.begin() + at, bytes.end())) << "from " << at;
            }
            // Back from where a read stopped.
            file.Seek(4, CFile::begin);
            BYTE two[2] = {};
            ASSERT_EQ(file.Read(two, 2), 2u);
            EXPECT_EQ(file.Seek(-3, CFile::current), 3u);
            EXPECT_EQ(ReadToEnd(file, chunk), std::vector<BYTE>(bytes.begin() + 3, bytes.end()));
            EXPECT_EQ(file.Seek(-1, CFile::end), 9u);
            EXPECT_EQ(ReadToEnd(file, chunk), std::vector<BYTE>{10});
            EXPECT_EQ(file.Seek(5, CFile::end), 15u);
            EXPECT_TRUE(ReadToEnd(file, chunk).empty());
            EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
            EXPECT_THROW(file.Write(bytes.data(), 1), CFileException);
        }
    }
}

}  // namespace
