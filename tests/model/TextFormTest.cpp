// The text form of tracks and events: the lines the writer produces, a round trip of every event
// class and track kind, escaped texts, unknown elements, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CBeatEvent.h"
#include "CBeatTrack.h"
#include "CCodeNameTrack.h"
#include "CDynamicsTrack.h"
#include "CException.h"
#include "CKeySigEvent.h"
#include "CKeySigTrack.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "CToneTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "CXmlLexer.h"
#include "CXmlWriter.h"
#include "SongTestHelpers.h"

namespace {

// Runs the callback on a CXmlWriter over a growing memory stream and returns the whole output as
// one string, so tests can compare exact lines or feed the text back through Read.
std::string Write(const std::function<void(CXmlWriter&)>& write)
{
    // open_memstream updates buffer and size only on a flush or close, so neither may be read
    // before the fclose below.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    {
        // The inner block ends the writer's life before the stream is closed, so nothing in its
        // destructor can reach a closed FILE.
        CXmlWriter writer(stream);
        write(writer);
    }
    std::fclose(stream);
    // Built from the pointer and the size, so a zero byte in the output would not cut the text
    // short.
    std::string text(buffer, size);
    // The memory from open_memstream belongs to the caller, and fclose does not release it.
    std::free(buffer);
    return text;
}

// Runs the reader on the text with a lexer; the stream is closed whatever the reader does.
void Read(std::string text, const std::function<void(CXmlLexer&)>& read)
{
    text.push_back('\n');  // fmemopen refuses an empty buffer
    // The stream reads straight from text's own buffer, so text must not change or go away while
    // it is open. Locals are destroyed in reverse order before the by-value parameter: first the
    // lexer, then the stream, and the buffer last.
    std::unique_ptr<FILE, int (*)(FILE*)> stream(fmemopen(text.data(), text.size(), "r"),
                                                 &std::fclose);
    CXmlLexer lexer(stream.get());
    read(lexer);
}

// Writes the event, reads the text into the fresh event and returns the reader's result.
int RoundTrip(const CMusicEvent& event, CMusicEvent& into, int value = 0)
{
    // The meaning of value depends on the class: a MIDI event adds it to the written tick, while
    // conductor events and repeat marks write it as a number of their own that ReadXml returns.
    // MIDI events therefore use the default 0 here, or their ticks would come back shifted.
    const std::string text = Write([&](CXmlWriter& w) { event.WriteXml(1, w, value); });
    int result = 0;
    Read(text, [&](CXmlLexer& lexer) {
        // ReadXml expects the element's start token to have been taken already, so the caller
        // fetches it first.
        EXPECT_EQ(lexer.Next(), XT_START) << text;
        result = into.ReadXml(lexer);
        // The reader must consume its own end tag and nothing more; a leftover token would show up
        // here instead of the end of input.
        EXPECT_EQ(lexer.Next(), XT_EOF) << text;
        EXPECT_TRUE(lexer.GetNotices().empty()) << text;
    });
    return result;
}

// Compares field by field with b, usually the event read back. The ASSERT lines leave only this
// function, so the calling test goes on with its next event.
void ExpectEqualMidi(const CMidiEvent& a, const CMidiEvent& b)
{
    EXPECT_EQ(a.GetTick(), b.GetTick());
    EXPECT_EQ(a.GetKind(), b.GetKind());
    // Length is compared for notes alone; a rest or a controller may come back with another length
    // without failing here.
    if (a.GetKind() == MEK_NOTE) {
        EXPECT_EQ(a.GetLength(), b.GetLength());
    }
    EXPECT_EQ(a.GetA(), b.GetA());
    EXPECT_EQ(a.GetB(), b.GetB());
    EXPECT_EQ(a.GetC(), b.GetC());
    EXPECT_EQ(a.GetEnh(), b.GetEnh());
    EXPECT_EQ(a.GetVoice(), b.GetVoice());
    EXPECT_EQ(a.GetStem(), b.GetStem());
    // Must hold before the loop, which indexes both data blocks by a's length.
    ASSERT_EQ(a.GetDataLength(), b.GetDataLength());
    for (int i = 0; i < a.GetDataLength(); ++i)
        EXPECT_EQ(a.GetData()[i], b.GetData()[i]) << i;
    // Equal counts keep ib, which is advanced by hand, from running past the end of b's list.
    ASSERT_EQ(a.GetAttributes().GetCount(), b.GetAttributes().GetCount());
    auto ib = b.GetAttributes().begin();
    for (const CAttribute& attribute : a.GetAttributes()) {
        EXPECT_EQ(attribute.GetType(), ib->GetType());
        EXPECT_EQ(attribute.GetX(), ib->GetX());
        EXPECT_EQ(attribute.GetY(), ib->GetY());
        EXPECT_STREQ(attribute.GetText(), ib->GetText());
        ++ib;
    }
}

// Makes an event that carries a data block, such as a sysex or a meta event. For a meta event, a
// is the meta type, for example 1 or META_LYRIC; the sysex callers pass 0.
CMidiEvent Data(int tick, int kind, int a, std::vector<BYTE> bytes)
{
    CMidiEvent event(0, 0, tick, kind, int(bytes.size()), bytes.data());
    event.SetA(a);
    return event;
}

// Adds nothing to SongFixture, but through it each test starts and ends with the global maps at
// their defaults and the track id counter at 0.
class TextFormTest : public SongFixture {};

TEST_F(TextFormTest, LinesOfTheWriter)
{
    // Level 2 gives four spaces of indent. Only & and < are escaped; > stays as it is.
    EXPECT_EQ(Write([](CXmlWriter& w) { w.TextElement(2, "name", "R&B <live>"); }),
              "    <name>R&amp;B &lt;live></name>\n");
    // The flag is combined with the level and suppresses the two spaces that level 1 would
    // otherwise give.
    EXPECT_EQ(Write([](CXmlWriter& w) { w.IntElement(1 | CXmlWriter::kNoIndent, "key", -1); }),
              "<key>-1</key>\n");

    CMidiEvent note(0, 0, 480, MEK_NOTE, 60, 100, 0, 240);
    // The last argument is added to the event's tick: 480 + 1920 = 2400. A note gets no type
    // attribute, unlike the sysex below.
    EXPECT_EQ(Write([&](CXmlWriter& w) { note.WriteXml(1, w, 1920); }),
              "  <event tick=\"2400\" len=\"240\" a=\"60\" b=\"100\" />\n");

    const CMidiEvent sysex = Data(0, MEK_SYSEX, 0, {0x43, 0x10, 0x4C});
    // Data bytes are written as two lowercase hex digits, each followed by a space, on a line of
    // their own, and datalen gives their count. An a of 0 is left out.
    EXPECT_EQ(Write([&](CXmlWriter& w) { sysex.WriteXml(0, w, 0); }),
              "<event tick=\"0\" type=\"5\" datalen=\"3\">\n  43 10 4c \n  </event>\n");

    CRepeatEvent mark(RMT_DAL_SEGNO);
    mark.SetNumber(2);
    // The value 7 follows the element name directly, with no attribute name. This is not standard
    // XML, so the lexer and the reader have to accept exactly this form.
    EXPECT_EQ(Write([&](CXmlWriter& w) { mark.WriteXml(0, w, 7); }),
              "<RepeatEvent=\"7\">\n  <repeat_type>3</repeat_type>\n  <repeat_count>2</repeat_count>\n"
              "  </RepeatEvent>\n");
}

// Each event is read into a default-constructed one, so whatever the writer leaves out must equal
// the default. The ticks are all different because SCOPED_TRACE uses them to name the failing
// event.
TEST_F(TextFormTest, MidiEventsReadBackEqual)
{
    std::vector<CMidiEvent> events;
    events.emplace_back(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    events.emplace_back(0, 0, 960, MEK_CONTROL_CHANGE, 7, 90, 0, 0);
    // A negative value has to keep its sign through the text.
    events.emplace_back(0, 0, 10, MEK_PITCH_BEND, -8192, 0, 0, 0);
    events.emplace_back(0, 0, 20, MEK_NRPN, 0x0102, 0x7F7F, 5, 0);
    CMidiEvent rest(0, 0, 1920, MEK_REST, 0, 0, 0, 480);
    rest.SetStem(0);
    rest.SetVoice(1);
    events.push_back(rest);
    CMidiEvent decorated(0, 0, 30, MEK_NOTE, 64, 80, 0, 120);
    decorated.SetEnh(2);
    // Covers markup characters in an attribute's text together with negative coordinates; the next
    // one covers an empty text.
    decorated.ModifyAttributes().Add(CAttribute(1, 3, -4, "a<b & c"));
    decorated.ModifyAttributes().Add(CAttribute(5, 0, 0, ""));
    events.push_back(decorated);
    // Contains a zero byte, so the data must be carried by its count and not end at the first
    // zero.
    events.push_back(Data(40, MEK_SYSEX, 0, {0xF0, 0x00, 0x7F}));
    // These bytes would be read as markup if they reached the file unescaped.
    events.push_back(Data(50, MEK_META, 1, {'<', '&', '>', 'x'}));
    events.push_back(Data(60, MEK_META, 0, {0x00, 0x01}));  // sequence number: no name of its own
    events.push_back(Data(70, MEK_META, 9, {'t'}));         // "Text", shared by types 8 to 15
    CMidiEvent lyric = Data(80, MEK_META, META_LYRIC, {'l', 'a'});
    lyric.SetStem(3);  // the verse
    events.push_back(lyric);

    for (const CMidiEvent& event : events) {
        SCOPED_TRACE(event.GetTick());
        CMidiEvent read;
        EXPECT_EQ(RoundTrip(event, read), 0);
        ExpectEqualMidi(event, read);
    }

    // CVolumeEvent has its own accessor but is also a CMidiEvent, so both its volume and the
    // inherited fields are compared.
    CVolumeEvent volume;
    volume.SetTick(480);
    volume.SetVolume(77);
    CVolumeEvent readVolume;
    RoundTrip(volume, readVolume);
    EXPECT_EQ(readVolume.GetVolume(), 77);
    ExpectEqualMidi(volume, readVolume);
}

// Each reader must hand back the number given to the writer. Unlike with MIDI events, it is not
// added to the tick: the tempo event written with 3 returns 3 and still has tick 1920, not 1923.
TEST_F(TextFormTest, ConductorEventsAndRepeatMarksReadBackEqual)
{
    CTempoEvent tempo(400000, 1920), readTempo;
    EXPECT_EQ(RoundTrip(tempo, readTempo, 3), 3);
    EXPECT_EQ(readTempo.GetTick(), 1920);
    EXPECT_EQ(readTempo.GetTempo(), 400000);

    CBeatEvent beat(6, 8, 3840), readBeat;
    EXPECT_EQ(RoundTrip(beat, readBeat, 4), 4);
    EXPECT_EQ(readBeat.GetTick(), 3840);
    EXPECT_EQ(readBeat.GetNumerator(), 6);
    EXPECT_EQ(readBeat.GetDenominator(), 8);

    CKeySigEvent key(-3, true, 960), readKey;
    EXPECT_EQ(RoundTrip(key, readKey, 5), 5);
    EXPECT_EQ(readKey.GetTick(), 960);
    EXPECT_EQ(readKey.GetKey(), -3);
    EXPECT_TRUE(readKey.IsMinor());

    CRepeatEvent mark(RMT_FINE), readMark;
    mark.SetNumber(2);
    EXPECT_EQ(RoundTrip(mark, readMark, 5759), 5759);
    EXPECT_EQ(readMark.GetMarkType(), RMT_FINE);
    EXPECT_EQ(readMark.GetNumber(), 2);
}

// Sends one track of each kind listed through WriteXml and ReadXml and compares the settings that
// CTrack itself offers. Settings particular to MIDI tracks have their own test below.
TEST_F(TextFormTest, EveryTrackKindReadsBackEqual)
{
    std::vector<std::unique_ptr<CTrack>> tracks;
    // These three kinds share the class CMidiTrack and differ only by SetKind, so the class alone
    // does not tell them apart.
    for (int kind : {TK_MIDI, TK_DRUM, TK_TAB_STRING}) {
        auto track = std::make_unique<CMidiTrack>();
        track->SetKind(kind);
        tracks.push_back(std::move(track));
    }
    tracks.push_back(std::make_unique<CMemoTrack>());
    tracks.push_back(std::make_unique<CCodeNameTrack>());
    tracks.push_back(std::make_unique<CTempoTrack>());
    tracks.push_back(std::make_unique<CLyricsTrack>());
    tracks.push_back(std::make_unique<CBeatTrack>());
    tracks.push_back(std::make_unique<CKeySigTrack>());
    tracks.push_back(std::make_unique<CRepeatTrack>());
    tracks.push_back(std::make_unique<CVolumeTrack>());
    tracks.push_back(std::make_unique<CDynamicsTrack>());
    tracks.push_back(std::make_unique<CToneTrack>());
    for (const auto& track : tracks) {
        SCOPED_TRACE(track->GetKind());
        track->SetName("Piano & <Strings>");
        // Odd kinds get an empty comment, even kinds one that already contains "&amp;". The writer
        // must escape that ampersand again, or the reader would turn it into a plain "&" and the
        // comparison would fail.
        track->SetComment(track->GetKind() % 2 ? "" : "take 2 &amp; more");
        track->SetLocked(true);
        track->SetSelected(track->GetKind() % 2 == 0);
        const std::string text = Write([&](CXmlWriter& w) { track->WriteXml(0, w); });
        // CreateEmpty supplies a fresh track of the matching class without naming it here; the
        // unique_ptr takes ownership.
        std::unique_ptr<CTrack> read(track->CreateEmpty());
        Read(text, [&](CXmlLexer& lexer) {
            ASSERT_EQ(lexer.Next(), XT_START);
            read->ReadXml(lexer);
            EXPECT_EQ(lexer.Next(), XT_EOF);
            EXPECT_TRUE(lexer.GetNotices().empty()) << text;
        });
        EXPECT_EQ(read->GetKind(), track->GetKind());
        EXPECT_STREQ(read->GetName(), track->GetName());
        EXPECT_STREQ(read->GetComment(), track->GetComment());
        EXPECT_EQ(read->IsLocked(), track->IsLocked());
        EXPECT_EQ(read->IsSelected(), track->IsSelected());
    }
}

// The two staves get different clefs and accidentals, so a reader that swapped or merged them
// would fail. Negative values check that signs survive.
TEST_F(TextFormTest, MidiTrackSettingsReadBackEqual)
{
    CMidiTrack track("Bass");
    track.ModifyClef(0).SetCode(9);
    track.ModifyClef(1).SetCode(-1);
    track.ModifyScale(0).SetAccidentals(-4);
    track.ModifyScale(0).SetOwnKey(true);
    track.ModifyScale(1).SetAccidentals(3);
    track.SetNoteQuant(96);
    track.SetRestQuant(192);
    track.SetStaffMode(2);
    track.SetTransposition(-12);
    track.SetVelocity(-10);
    track.SetDelay(5);
    track.SetLen(80);
    track.SetCompression(50);
    track.SetMute(true);
    track.SetSolo(true);
    track.SetMidiThru(true);
    const std::string text = Write([&](CXmlWriter& w) { track.WriteXml(0, w); });
    CMidiTrack read;
    Read(text, [&](CXmlLexer& lexer) {
        ASSERT_EQ(lexer.Next(), XT_START);
        read.ReadXml(lexer);
        EXPECT_TRUE(lexer.GetNotices().empty()) << text;
    });
    EXPECT_STREQ(read.GetName(), "Bass");
    // Compared with the source track and not with literals, because the own-key flag of staff 1
    // was never set and must come back at whatever its default is.
    for (int staff = 0; staff < 2; ++staff) {
        EXPECT_EQ(read.GetClef(staff).GetCode(), track.GetClef(staff).GetCode());
        EXPECT_EQ(read.GetScale(staff).GetAccidentals(), track.GetScale(staff).GetAccidentals());
        EXPECT_EQ(read.GetScale(staff).IsOwnKey(), track.GetScale(staff).IsOwnKey());
    }
    EXPECT_EQ(read.GetNoteQuant(), 96);
    EXPECT_EQ(read.GetRestQuant(), 192);
    EXPECT_EQ(read.GetStaffMode(), 2);
    EXPECT_EQ(read.GetTransposition(), -12);
    EXPECT_EQ(read.GetVelocity(), -10);
    EXPECT_EQ(read.GetDelay(), 5);
    EXPECT_EQ(read.GetLen(), 80);
    EXPECT_EQ(read.GetCompression(), 50);
    EXPECT_TRUE(read.IsMuted());
    EXPECT_TRUE(read.IsSolo());
    EXPECT_TRUE(read.IsMidiThru());
}

TEST_F(TextFormTest, TokensOfTheLexer)
{
    // The input mixes quoted and unquoted attribute values, and has a line break inside the last
    // tag, which must act like a space. The line breaks between elements must produce no tokens.
    Read("<?xml version=\"1.0\"?>\n<a x=\"1 2\" y=3>t &amp; &lt; &quot;</a>\n<b/>\n<c\n/>",
         [](CXmlLexer& lexer) {
             EXPECT_EQ(lexer.Next(), XT_PROCESSING);
             EXPECT_EQ(lexer.GetToken(), "xml version=\"1.0\"");
             EXPECT_EQ(lexer.Next(), XT_START);
             EXPECT_EQ(lexer.GetToken(), "a");
             EXPECT_EQ(lexer.Next(), XT_ATTRIBUTE);
             EXPECT_EQ(lexer.GetValue(), "1 2");
             EXPECT_EQ(lexer.Next(), XT_ATTRIBUTE);
             EXPECT_EQ(lexer.GetToken(), "y");
             EXPECT_EQ(lexer.GetValue(), "3");
             EXPECT_EQ(lexer.Next(), XT_TEXT);
             // &amp; and &lt; are decoded, while &quot; comes out as a question mark.
             EXPECT_EQ(lexer.GetToken(), "t & < ?");
             EXPECT_EQ(lexer.Next(), XT_END);
             // The end tag has already been counted, so the depth is back at the top level.
             EXPECT_EQ(lexer.GetDepth(), 0);
             // An empty element gives this single token; no XT_END follows it.
             EXPECT_EQ(lexer.Next(), XT_EMPTY);
             EXPECT_EQ(lexer.Next(), XT_EMPTY);
             EXPECT_EQ(lexer.GetToken(), "c");
             EXPECT_EQ(lexer.Next(), XT_EOF);
         });
}

// The whole <colour> subtree is passed over, including the nested <x>, which adds no notice of its
// own. Reading then goes on with <val>, so the tempo is still set.
TEST_F(TextFormTest, UnknownChildElementsAreSkippedWithOneNotice)
{
    Read("<tempo at=\"2\">\n<colour><x>1</x>red</colour>\n<val>300000</val>\n</tempo>",
         [](CXmlLexer& lexer) {
             CTempoEvent tempo;
             ASSERT_EQ(lexer.Next(), XT_START);
             EXPECT_EQ(tempo.ReadXml(lexer), 2);
             EXPECT_EQ(tempo.GetTempo(), 300000);
             ASSERT_EQ(lexer.GetNotices().size(), 1u);
             EXPECT_STREQ(lexer.GetNotices()[0], "tempo: unknown tag <colour> at line 2");
             EXPECT_EQ(lexer.Next(), XT_EOF);
         });
}

// Each text must end in a CArchiveException, raised either by the lexer while fetching tokens or
// by the event reader. A datalen of 99999999 is refused as bad although one byte follows, whereas
// 4 with three bytes present is reported as too few.
TEST_F(TextFormTest, DamagedInputEndsWithOneClearError)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"text at the top", "XML: level = 0\n"},
        {"</event>", "XML: level = 0\n"},
        {"<event tick=\"1\">", "XML: unexpected EOF\n"},
        {"<event tick=\"1\" /", "XML: '>' expected\n"},
        {"<a></a x=\"1\">", "XML: endFlag expected\n"},
        {"<event tick=\"1\" datalen=\"4\">01 02 03</event>", "XML: fewer data bytes than datalen\n"},
        {"<event type=\"5\" datalen=\"2\">01 zz</event>", "XML: bad data byte\n"},
        {"<event datalen=\"-1\"></event>", "XML: bad datalen\n"},
        {"<event datalen=\"99999999\">00</event>", "XML: bad datalen\n"},
        {"<event><attribute>a &amp b</attribute></event>", "XML: ';' expected\n"},
        {"<event><attribute>&unterminatedandmuchtoolongforanentity;</attribute></event>",
         "XML: ';' expected\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Read(c.text, [&](CXmlLexer& lexer) {
            EXPECT_THROW(
                {
                    while (lexer.Next() != XT_EOF)
                        if (lexer.IsToken("event")) {
                            // The lexer stands on an event tag here, so the reader takes over; all
                            // other tokens are just passed by.
                            CMidiEvent event;
                            event.ReadXml(lexer);
                        }
                },
                CArchiveException);
            // Position 0 means the message has to begin with the cause; the line report may come
            // anywhere in it.
            EXPECT_EQ(std::string(lexer.GetError()).find(c.error), 0u) << lexer.GetError();
            EXPECT_NE(std::string(lexer.GetError()).find("XML Parse Error at line"),
                      std::string::npos);
        });
    }

    // One character over the limit, the shortest text that has to be refused.
    std::string huge = "<name>" + std::string(CXmlLexer::kMaxTokenLength + 1, 'x') + "</name>";
    Read(huge, [](CXmlLexer& lexer) {
        ASSERT_EQ(lexer.Next(), XT_START);
        EXPECT_THROW(lexer.ReadText(), CArchiveException);
    });
}

// Cuts the text of a track and three events at every position, from nothing up to one character
// short. Each prefix must either read through to XT_EOF or throw CArchiveException; any other
// exception fails the test.
TEST_F(TextFormTest, EveryCutOfATrackAndItsEventsReadsOrFailsCleanly)
{
    CMidiTrack track("Lead <1>");
    CMidiEvent note(0, 0, 480, MEK_NOTE, 60, 100, 0, 240);
    note.ModifyAttributes().Add(CAttribute(1, 2, 3, "p & f"));
    const CMidiEvent sysex = Data(0, MEK_SYSEX, 0, {0x43, 0x10, 0x4C});
    const CMidiEvent text = Data(0, MEK_META, 1, {'h', 'i'});
    // The four elements stand side by side at the top level, so a late cut also shows that the
    // readers hand over to each other properly.
    const std::string full = Write([&](CXmlWriter& w) {
        track.WriteXml(0, w);
        note.WriteXml(0, w, 0);
        sysex.WriteXml(0, w, 0);
        text.WriteXml(0, w, 0);
    });
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        Read(full.substr(0, cut), [&](CXmlLexer& lexer) {
            try {
                for (int token = lexer.Next(); token != XT_EOF; token = lexer.Next()) {
                    // Only a start token opens an element with content for a reader; others at
                    // this level are skipped.
                    if (token != XT_START)
                        continue;
                    // The track is the only element here that is not an event, so every other
                    // start tag goes to the event reader.
                    if (lexer.IsToken("miditrack")) {
                        CMidiTrack read;
                        read.ReadXml(lexer);
                    } else {
                        CMidiEvent read;
                        read.ReadXml(lexer);
                    }
                }
            } catch (const CArchiveException&) {
                // A refused cut must also leave a message in the lexer, not just throw.
                EXPECT_FALSE(lexer.GetError().IsEmpty()) << cut;
            }
        });
    }
}

}  // namespace
