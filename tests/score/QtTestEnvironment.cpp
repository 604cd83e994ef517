// The Qt application of the score tests: made before the first test and deleted after the last,
// so that the windows, fonts and images of the tests are all released before the program ends.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_score";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

} // namespace
