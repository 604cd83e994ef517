// Installing the notation font for the process: what is kept, what is removed, and which
// windows are told.
#include "CFontLoader.h"
#include "CWnd.h"
#include "FontResources.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

namespace {

// Drives the process-wide font loader and checks it from three sides: the families Qt's font
// database lists, the path the loader keeps, and the WM_FONTCHANGE notices a real top-level window
// receives. A test loads a font file through the singleton, then unloads it or deletes the
// instance and looks at all three again. The window is created before the loader does anything, so
// its count covers the whole test.
bool NotationFontInstalled() { return QFontDatabase::families().contains(QStringLiteral("Kivlune")); }

// A top-level window that counts the font-change notices it gets.
class CFontWatcher : public CWnd {
public:
    CFontWatcher() { HandleMessage(WM_FONTCHANGE, &CFontWatcher::OnFontChange); }
    int m_notices = 0;

private:
    LRESULT OnFontChange(WPARAM, LPARAM)
    {
        ++m_notices;
        return 0;
    }
};

class FontLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_watcher.Create("watcher", "watcher", 0, CRect(0, 0, 20, 20), nullptr, 0));
    }
    void TearDown() override
    {
        // The loader goes first, while the watcher window still exists to be told. A test may have
        // deleted the instance already, so this call has to cope with there being none.
        CFontLoader::DeleteInstance();
        m_watcher.DestroyWindow();
    }

    CFontWatcher m_watcher;
};

TEST_F(FontLoader, InstallsForTheProcessAndEveryUnloadRemovesAndTells)
{
    CFontLoader* loader = CFontLoader::GetInstance();
    EXPECT_EQ(CFontLoader::GetInstance(), loader);
    ASSERT_TRUE(loader->Load(kiv::test::FontFile().c_str()));
    EXPECT_EQ(loader->GetPath(), kiv::test::FontFile());
    EXPECT_TRUE(NotationFontInstalled());
    EXPECT_EQ(m_watcher.m_notices, 0);  // installing is not announced

    loader->Unload();
    EXPECT_FALSE(NotationFontInstalled());
    EXPECT_EQ(loader->GetPath(), kiv::test::FontFile());
    EXPECT_EQ(m_watcher.m_notices, 1);
    // No font is left to take out by now, but the path is still kept, so the notice goes out again
    // and the count climbs from 1 to 2.
    loader->Unload();
    EXPECT_EQ(m_watcher.m_notices, 2);
    // The kept path makes the exit remove and tell once more.
    CFontLoader::DeleteInstance();
    EXPECT_EQ(m_watcher.m_notices, 3);
    EXPECT_TRUE(CFontLoader::GetInstance()->GetPath().IsEmpty());
}

TEST_F(FontLoader, ExitRemovesAnInstalledFont)
{
    ASSERT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()));
    CFontLoader::DeleteInstance();
    EXPECT_FALSE(NotationFontInstalled());
    EXPECT_EQ(m_watcher.m_notices, 1);
}

TEST_F(FontLoader, AMissingOrDamagedFileIsNotInstalledAndNothingIsRemovedLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath(QStringLiteral("Kivlune.TTF"));
    QFile original(QString::fromStdString(kiv::test::FontFile()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(original.read(200));  // the tables' directory without the tables
    file.close();

    for (const QString& path : {dir.filePath(QStringLiteral("missing.TTF")), damaged}) {
        SCOPED_TRACE(path.toStdString());
        CFontLoader* loader = CFontLoader::GetInstance();
        EXPECT_FALSE(loader->Load(path.toUtf8().constData()));
        EXPECT_TRUE(loader->GetPath().IsEmpty());
        EXPECT_FALSE(NotationFontInstalled());
        // Without a successful load neither this call nor the deletion may send a notice. The
        // count is not reset between the two paths, so it has to stay 0 through both rounds.
        loader->Unload();
        CFontLoader::DeleteInstance();
        EXPECT_EQ(m_watcher.m_notices, 0);
    }
}

} // namespace
