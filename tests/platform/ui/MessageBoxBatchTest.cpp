// The boxes a batch gathers (the files refused among many handed over while a dialog was open) are
// shown as one box, which fits the screen however many texts came and however long they are: it
// names the first of them, in order, and says how many more there are, and its OK button is on
// the screen.
#include "CModalRunner.h"

#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

constexpr char kMoreFormat[] = "还有 %1 条消息没有列出。";

struct BatchCase {
    const char* name;
    int count;
    std::size_t folderLength;  // the length of the folder each text names
};

class MessageBoxBatch : public ::testing::TestWithParam<BatchCase> {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
    }
    void TearDown() override
    {
        CModalRunner::Get().SetScripted(true);
        CModalRunner::Get().Reset();
    }

    static std::vector<CString> Texts(const BatchCase& c)
    {
        std::vector<CString> texts;
        const std::string folder = "/home/musician/" + std::string(c.folderLength, 'd');
        for (int i = 0; i < c.count; ++i)
            texts.push_back(CString(("找不到 " + folder + "/song-" + std::to_string(i) + ".mid。请确认路径和文件名是否正确。").c_str()));
        return texts;
    }
    // What the text of the one box says: the texts it names (the first lines) and, when it
    // leaves some out, the line that counts them (-1 when there is none).
    static void Read(const QString& text, std::vector<CString>& named, int& more)
    {
        named.clear();
        more = -1;
        const QString format = QString::fromUtf8(kMoreFormat);
        const QString before = format.left(format.indexOf("%1")), after = format.mid(format.indexOf("%1") + 2);
        for (const QString& line : text.split('\n')) {
            if (line.startsWith(before) && line.endsWith(after))
                more = line.mid(before.size(), line.size() - before.size() - after.size()).toInt();
            else
                named.push_back(CString(line.toUtf8().constData()));
        }
    }
};

TEST_P(MessageBoxBatch, TheOneBoxNamesAFewSaysHowManyMoreAndFitsTheScreen)
{
    const BatchCase& c = GetParam();
    const std::vector<CString> texts = Texts(c);
    CModalRunner::Get().SetScripted(false);
    QRect shown, room;
    QString text;
    bool seen = false;
    // The box, once it shows: its place and text, then its OK button.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        seen = true;
        shown = box->frameGeometry();
        room = box->screen()->availableGeometry();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    {
        CModalRunner::Batch batch(kMoreFormat);
        for (const CString& t : texts)
            EXPECT_EQ(CModalRunner::Get().RunMessageBox(nullptr, t.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION), IDOK);
    }
    ASSERT_TRUE(seen) << "no box was shown";
    EXPECT_TRUE(room.contains(shown)) << "the box " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                      << shown.height() << " on a screen of " << room.width() << "x" << room.height();
    std::vector<CString> named;
    int more = -1;
    Read(text, named, more);
    ASSERT_GE(named.size(), 1u);
    ASSERT_LE(named.size(), texts.size());
    EXPECT_EQ(named, std::vector<CString>(texts.begin(), texts.begin() + std::ptrdiff_t(named.size())));
    if (named.size() == texts.size())
        EXPECT_EQ(more, -1);
    else
        EXPECT_EQ(more, int(texts.size() - named.size())) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UiLayer, MessageBoxBatch,
                         ::testing::Values(BatchCase{"ThreeFiles", 3, 10}, BatchCase{"Files128", 128, 10},
                                           BatchCase{"Files128InDeepFolders", 128, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::test
