// The skin folder: beside the program or in the working directory, it replaces the program's resources
// with no fall-back; and a hostile skin gives error reports and a usable look, never a crash or a hang.
// The tests of this program make and remove the folder "skin" beside it; no other test program turns
// the skin lookup on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <boost/filesystem/path.hpp>

#include "support/StyleFixtures.h"
#include "vt/gp/Path.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"

namespace VT::VWL::Test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A skin folder with its three subfolders, removed at the end.
class SkinFolder {
public:
    explicit SkinFolder(fs::path folder) : m_folder(std::move(folder))
    {
        fs::remove_all(m_folder);
        for (const char* sub : {"pictures", "stylesheets", "fonts"})
            fs::create_directories(m_folder / sub);
    }
    ~SkinFolder() { fs::remove_all(m_folder); }
    const fs::path& path() const { return m_folder; }

private:
    fs::path m_folder;
};

fs::path besideTheProgram() { return fs::path(GP::getModulePath().parent_path().string()) / "skin"; }

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(besideTheProgram());
        m_cwd = fs::current_path();
    }
    void TearDown() override
    {
        shutdown();
        setSkinFolderEnabled(false);
        fs::current_path(m_cwd);
    }
    ManagerContainer& start(bool skin)
    {
        setSkinFolderEnabled(skin);
        init();
        return *getManagerContainer();
    }

    fs::path m_cwd;
};

TEST_F(SkinTest, ASkinBesideTheProgramReplacesEveryResourceWithoutFallBack)
{
    SkinFolder skin(besideTheProgram());
    write(skin.path() / "stylesheets/Main.txt",
          "Bar { background-color: #0000AA; font-name: url('sub/raldo.ttf');"
          " font-size: 14 }\n");
    fs::create_directories(skin.path() / "fonts/sub");
    fs::copy_file(VT_VWL_LIBERATION_SANS, skin.path() / "fonts/sub/raldo.ttf");
    fs::create_directories(skin.path() / "pictures/ui");
    fs::copy_file(VT_VWL_TEST_DATA "/button.png", skin.path() / "pictures/ui/b.png");

    ManagerContainer& container = start(true);
    ErrorLog log;
    Pane pane;
    auto bar = makeWidget("Bar");
    pane.setRootWidget(bar, vt::symbol("root"));
    getStyleSheetManager().setStyleSheet("Main.txt");
    EXPECT_EQ(container.getResourceMode(), ManagerContainer::modeSkinFolder);
    EXPECT_EQ(bar->getStyleColor(vocabulary().colors[roleBackground], 0), 0xFF0000AAu);
    UIA::Font* font = bar->getStyleFont(vocabulary().font, nullptr);
    ASSERT_NE(font, nullptr) << log.joined();
    EXPECT_EQ(font->getSize(), 14);
    EXPECT_NE(container.getResourceStream("ui/b.png", ManagerContainer::kindPicture, true), nullptr);
    EXPECT_NE(container.getResourceStream("ui\\b.png", ManagerContainer::kindPicture, true), nullptr);
    // Without its "@2x" file the picture is scaled at 2.0, and the missing file is no error.
    LazyPicture picture = container.makeLazyPicture("ui/b.png", UIA::PictureProperties());
    const UIA::Picture* doubled = picture.getPicture(2.0f);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->getWidth(), 20);
    EXPECT_EQ(*doubled->pixelAt(19, 0), 0xFFFF0000u);
    EXPECT_EQ(log.joined(), "");

    // The program carries button.png; the skin does not, and wins.
    EXPECT_EQ(container.getResourceStream("button.png", ManagerContainer::kindPicture, true), nullptr);
    EXPECT_EQ(log.joined(), "VWL::ManagerContainer::getResourceStream - can't find resource: " +
                                (skin.path() / "pictures/button.png").string() + "\n");
}

TEST_F(SkinTest, ASkinInTheWorkingDirectoryIsUsedWhenNoneIsBesideTheProgram)
{
    const fs::path dir = fs::temp_directory_path() / "vt_vwl_skin_cwd";
    SkinFolder skin(dir / "skin");
    write(skin.path() / "stylesheets/Main.txt", "Bar { spacing: 3 }");
    fs::current_path(dir);
    ManagerContainer& container = start(true);
    EXPECT_EQ(container.getResourceMode(), ManagerContainer::modeSkinFolder);
    EXPECT_EQ(fs::path(container.getSkinFolder().getFullPath()), dir / "skin/");
    EXPECT_NE(container.getResourceStream("Main.txt", ManagerContainer::kindStyleSheet, true), nullptr);
    fs::current_path(m_cwd);
    fs::remove_all(dir);
}

TEST_F(SkinTest, WithoutASkinOrWithTheLookupOffTheProgramsResourcesAreUsed)
{
    {
        ManagerContainer& container = start(true);
        EXPECT_EQ(container.getResourceMode(), ManagerContainer::modeResources);
        EXPECT_NE(container.getResourceStream("button.png", ManagerContainer::kindPicture, true), nullptr);
        shutdown();
    }
    SkinFolder skin(besideTheProgram());
    ManagerContainer& container = start(false);
    EXPECT_EQ(container.getResourceMode(), ManagerContainer::modeResources);
}

// A skin written to hurt: deep and circular imports, huge numbers, bytes that are no text, and a
// stylesheet of 100 MB. Loading and styling finish quickly with errors, and the widgets still get the
// rules that could be read.
TEST_F(SkinTest, AHostileSkinGivesErrorsAndAUsableLook)
{
    SkinFolder skin(besideTheProgram());
    const fs::path sheets = skin.path() / "stylesheets";
    std::string main =
        "@import url('deep0.txt');\n@import url('Main.txt');\n@import url('../stylesheets/Main.txt');\n"
        "@import url('Huge.txt');\n@import url('noise.txt');\n@import url('\xff\xfe.txt');\n"
        "Bar { background-color: #00FF00; }\n"
        "Bar { width: 99999999999999999999999999999999999999999999px; height: 2147483647; "
        "margin: 2147483647; z-index: -2147483648; animation-index: 99999999999;"
        " image: url('b.png'); animations: 2147483647; fixed: 2147483647 }\n"
        "Label { image: url('b.png'); margin: 2147483647; min-width: -2147483648;"
        " animations: 2.5e38 }\n"
        "Label#a { foreground-color: rgb(4294967296, 1, 2) }\nLabel#b { background-color: #FFFFFFFFF }\n"
        "\xc3\x28 \xe2\x82 { x: 1 }\nButton[a=\xf0\x9f] { y: 1 }\n";
    write(sheets / "Main.txt", main);
    for (int i = 0; i < 40; ++i)
        write(sheets / ("deep" + std::to_string(i) + ".txt"),
              "@import url('deep" + std::to_string(i + 1) + ".txt');\n@import url('deep0.txt');\n");
    {
        std::ofstream huge(sheets / "Huge.txt", std::ios::binary);
        huge.seekp(100 * 1000 * 1000 - 1);
        huge.put('x');
    }
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    write(sheets / "noise.txt", noise);
    fs::copy_file(VT_VWL_TEST_DATA "/button.png", skin.path() / "pictures/b.png");

    const auto started = std::chrono::steady_clock::now();
    start(true);
    ErrorLog log;
    Pane pane;
    auto bar = makeWidget("Bar");
    auto label = makeWidget("Label");
    auto button = makeWidget("Button");
    pane.setRootWidget(bar, vt::symbol("root"));
    bar->addChild(label, vt::symbol("l"));
    bar->addChild(button, vt::symbol("b"));
    getStyleSheetManager().setStyleSheet("Main.txt");
    for (Widget* w : {static_cast<Widget*>(bar.get()), static_cast<Widget*>(label.get()),
                      static_cast<Widget*>(button.get())})
        w->applyStyle();
    const StyleRecord& record = getStyleSheetManager().styleRecord(*bar);
    EXPECT_EQ(record.color(roleBackground, false, 0), 0xFF00FF00u);
    EXPECT_NE(record.picture().getPicture(1.0f), nullptr);
    EXPECT_NE(record.picture().getPicture(2.0f), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    const std::string errors = log.joined();
    for (const char* expected :
         {"stylesheet imports nested more than 16 deep", "recursive import of stylesheet Main.txt",
          "recursive import of stylesheet ../stylesheets/Main.txt", "Huge.txt:0 - Stylesheet too large",
          "Failed to import stylesheet Huge.txt", "noise.txt:", "Failed to import stylesheet \xff\xfe.txt",
          "Expecting unnamed-rule", "Expecting unsigned-integer", "invalid value for animations",
          "Expecting statement, whitespace or eoi"})
        EXPECT_NE(errors.find(expected), std::string::npos) << expected;

    // A stylesheet that cannot be read at all leaves the look as it was.
    log.clear();
    getStyleSheetManager().setStyleSheet("Huge.txt");
    EXPECT_EQ(bar->getStyleColor(vocabulary().colors[roleBackground], 0), 0xFF00FF00u)
        << "the previous rules stay";
    EXPECT_NE(log.joined().find("Stylesheet too large"), std::string::npos);
}

}  // namespace
}  // namespace VT::VWL::Test
