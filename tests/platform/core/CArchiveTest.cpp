/*
 * Stores values through an archive, compares the bytes with literal expected ones, then reads them
 * back through a second archive over the same bytes. Strings, primitives and packed field runs
 * take this path in memory, and one test takes it through a file on disk. Damaged or short input
 * is built by hand, since those tests check which exception comes out and not what was read. Reads
 * must follow the order of the writes, because the fields carry no names or types, and a final
 * count of zero bytes left shows that the reader took neither too few nor too many.
 */
#include "CArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CFile.h"
#include "StoredBytes.h"
#include "TestPaths.h"

namespace {

// Taking ints lets hex values and character literals stand in one list; each is cut to its low
// eight bits.
std::vector<BYTE> Bytes(std::initializer_list<int> v)
{
    std::vector<BYTE> out;
    for (int b : v)
        out.push_back(BYTE(b));
    return out;
}

struct StringCase {
    std::string text;
    std::vector<BYTE> prefix;  // the bytes the stored form starts with
    size_t storedSize;
};

TEST(CArchiveTest, StringsUseTheLengthPrefixAndCp936)
{
    const std::string a255(255, 'a');
    const std::string a70000(70000, 'b');
    // The lengths sit on both sides of each change of prefix. 254 is the last that fits one byte,
    // as 0xFF there announces a 16-bit length: 255 becomes FF, FF 00. 70000 is 0x11170, too large
    // for 16 bits, so FF FF follows the first FF and the length comes as 70 11 01 00, seven bytes
    // before the text.
    const StringCase cases[] = {
        {"", Bytes({0x00}), 1},
        {"调子", Bytes({0x04, 0xB5, 0xF7, 0xD7, 0xD3}), 5},
        {std::string(254, 'x'), Bytes({0xFE, 'x'}), 255},
        {a255, Bytes({0xFF, 0xFF, 0x00, 'a'}), 3 + 255},
        {a70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 'b'}), 7 + 70000},
    };
    for (const auto& c : cases) {
        auto bytes = Stored([&](CArchive& ar) { ar << CString(c.text); });
        ASSERT_EQ(bytes.size(), c.storedSize) << c.text.size();
        // Three-iterator std::equal reads as many stored bytes as the prefix has, so the size must
        // be asserted first.
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.text.size();

        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(back.str(), c.text);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
}

TEST(CArchiveTest, TextOutsideCp936IsWrittenInTheUnicodeFormAndReadBack)
{
    // One character without a code puts the whole string in the Unicode form. The emoji also takes
    // two UTF-16 units, so the length in units differs from the number of characters.
    const std::string text = "Chanson 🎵 é";  // the emoji has no CP936 code
    auto bytes = Stored([&](CArchive& ar) { ar << CString(text); });
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[2], 0xFF);

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadString().str(), text);
}

TEST(CArchiveTest, ReadsTheUnicodeForm)
{
    // After the marker FF FE FF the length 2 counts 16-bit units, not bytes: four bytes follow,
    // low byte first.
    CMemFile in(Bytes({0xFF, 0xFE, 0xFF, 0x02, 'A', 0x00, 'B', 0x00}));
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadString().str(), "AB");
}

TEST(CArchiveTest, RawStringsKeepTheirBytes)
{
    const std::string cp936 = "\xB8\xE8\xB4\xCA";  // 歌词 in CP936
    // The bytes get the usual length prefix but no conversion; treating them as UTF-8 text would
    // change them.
    auto bytes = Stored([&](CArchive& ar) { ar.WriteRawString(cp936); });
    EXPECT_EQ(bytes, Bytes({0x04, 0xB8, 0xE8, 0xB4, 0xCA}));
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadRawString(), cp936);
}

TEST(CArchiveTest, PrimitivesAreLittleEndianWithoutPadding)
{
    auto bytes = Stored([](CArchive& ar) {
        ar << std::int32_t(-2) << true << false << BYTE(0x7F) << 1.0 << std::uint16_t(0x1234);
    });
    // 4 + 1 + 1 + 1 + 8 + 2 = 17 bytes. The double 1.0 is 0x3FF0000000000000, so its F0 3F comes
    // last.
    EXPECT_EQ(bytes, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x7F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x34, 0x12}));

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    std::int32_t i = 0;
    // Each variable starts with a value other than the expected one, so a read that stores nothing
    // fails the checks below.
    bool t = false, f = true;
    BYTE b = 0;
    double d = 0;
    std::uint16_t w = 0;
    ar >> i >> t >> f >> b >> d >> w;
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(b, 0x7F);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(w, 0x1234);
}

TEST(CArchiveTest, AnyNonZeroByteReadsAsTrue)
{
    CMemFile in(Bytes({0x02}));
    CArchive ar(&in, CArchive::load);
    bool v = false;
    ar >> v;
    EXPECT_TRUE(v);
}

TEST(CArchiveTest, DamagedStreamsThrowInsteadOfAllocating)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        CArchiveException::Cause cause;
    };
    // Both huge lengths end in FF FF FF 7F, a 32-bit 0x7FFFFFFF. A second marker where the length
    // belongs is an error of format, hence badSchema and not endOfFile.
    const Case cases[] = {
        {"short int", Bytes({0x01, 0x02}), CArchiveException::endOfFile},
        {"string longer than file", Bytes({0x10, 'a'}), CArchiveException::endOfFile},
        {"huge 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), CArchiveException::endOfFile},
        {"huge unicode length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         CArchiveException::endOfFile},
        {"two unicode markers", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}), CArchiveException::badSchema},
        {"empty", {}, CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        CMemFile in(c.bytes);
        CArchive ar(&in, CArchive::load);
        try {
            if (c.bytes.size() == 2) {
                std::int32_t v;
                ar >> v;
            } else {
                ar.ReadString();
            }
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.name;
        }
    }
}

// Records packed as runs of fields (a song's events) lie across the archive's buffer boundary
// every few hundred records: the runs and single fields between them must come back as written,
// and a run the file cannot hold is the end of the file.
TEST(CArchiveTest, FieldRunsAcrossTheBufferBoundaryReadBackAsWritten)
{
    constexpr int kRecords = 9000;  // 9000 * 13 bytes, past two buffer fills
    auto bytes = Stored([](CArchive& ar) {
        for (int i = 0; i < kRecords; ++i) {
            // Nine bytes are the 4 + 1 + 4 of the three fields below; the count reserved must
            // match what is written, or the next single field would not follow directly.
            CFieldWriter out(ar.Reserve(9));
            out << std::int32_t(i) << (i % 3 == 0) << std::int32_t(-i);
            ar << std::int32_t(i * 7);
        }
    });
    ASSERT_EQ(bytes.size(), size_t(kRecords) * 13);
    // The same bytes as field by field.
    auto single = Stored([](CArchive& ar) {
        for (int i = 0; i < kRecords; ++i)
            ar << std::int32_t(i) << (i % 3 == 0) << std::int32_t(-i) << std::int32_t(i * 7);
    });
    EXPECT_EQ(bytes, single);

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    for (int i = 0; i < kRecords; ++i) {
        std::int32_t first = 0, second = 0, third = 0;
        bool flag = false;
        CFieldReader fields(ar.Take(9));
        fields >> first >> flag >> second;
        ar >> third;
        // ASSERT stops at the first wrong record, since one slipped byte would spoil all the
        // records after it.
        ASSERT_EQ(first, i);
        ASSERT_EQ(flag, i % 3 == 0);
        ASSERT_EQ(second, -i);
        ASSERT_EQ(third, i * 7);
    }
    EXPECT_EQ(ar.BytesLeft(), 0u);

    // One byte short of the nine asked for.
    CMemFile shortFile(std::vector<BYTE>(8));
    CArchive shortArchive(&shortFile, CArchive::load);
    try {
        shortArchive.Take(9);
        ADD_FAILURE() << "a run longer than the file was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // This archive is loading, and room to write can be reserved only in a storing one.
    EXPECT_THROW(shortArchive.Reserve(4), CArchiveException);
}

// The archive reads its file in pieces: a run as long as a piece, starting anywhere, comes whole,
// whatever is left of the piece before.
TEST(CArchiveTest, ARunAsLongAsTheBufferIsTakenWholeWhereverItStarts)
{
    constexpr size_t kRun = 64 * 1024;
    // The last start, 65530, leaves six bytes of the first 64 KiB, so the run begins there and
    // ends in the next piece.
    for (size_t before : {size_t(0), size_t(10), size_t(4097), kRun - 6}) {
        std::vector<BYTE> bytes(before + 2 * kRun);
        // i * 7 alone repeats every 256 bytes. The second term breaks that: byte 0 is 0 and byte
        // 256 is 1, so a run taken from the wrong place does not match.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = BYTE(i * 7 + i / 251);
        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        // The extra byte keeps the vector from being empty when nothing is skipped.
        std::vector<BYTE> skipped(before + 1);
        ar.ReadExact(skipped.data(), before);
        for (size_t at = before; at + kRun <= bytes.size(); at += kRun) {
            const BYTE* run = ar.Take(kRun);
            ASSERT_EQ(std::memcmp(run, bytes.data() + at, kRun), 0) << before << " " << at;
        }
        EXPECT_EQ(ar.BytesLeft(), 0u) << before;
    }
}

TEST(CArchiveTest, CheckCountRefusesCountsTheBytesLeftCannotHold)
{
    CMemFile in(std::vector<BYTE>(40));
    CArchive ar(&in, CArchive::load);
    // Ten items of four bytes fill the 40 exactly and pass; eleven would need 44.
    EXPECT_NO_THROW(ar.CheckCount(10, 4));
    EXPECT_NO_THROW(ar.CheckCount(0, 4));
    EXPECT_THROW(ar.CheckCount(11, 4), CArchiveException);
    EXPECT_THROW(ar.CheckCount(-1, 4), CArchiveException);
    EXPECT_THROW(ar.CheckCount(0x7FFFFFFF, 1), CArchiveException);
}

TEST(CArchiveTest, RoundTripsThroughAFileOnDisk)
{
    const std::string path = kiv::test::BuildPath("/archive_roundtrip.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        for (int i = 0; i < 100000; ++i)  // more than one buffer
            ar << std::int32_t(i);
        ar << CString("调子");
        // Closing here puts the buffered rest into the file before it is opened again for reading.
        ar.Close();
    }
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    for (int i = 0; i < 100000; ++i) {
        // -1 is never stored, so a value left untouched is noticed.
        std::int32_t v = -1;
        ar >> v;
        ASSERT_EQ(v, i);
    }
    EXPECT_EQ(ar.ReadString().str(), "调子");
    EXPECT_EQ(ar.BytesLeft(), 0u);
    CFile::Remove(path.c_str());
}

TEST(CArchiveTest, OpeningAMissingFileReportsTheCause)
{
    CFile file;
    // Starts at none, so the cause checked below can only come from Open, which returns false here
    // instead of throwing.
    CFileException error(CFileException::none);
    EXPECT_FALSE(file.Open("/nonexistent/dir/file.kiv", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

}  // namespace
