/*
 * Checks that labels show the text of their term in the chosen language. Each test gets its own
 * folder with an English and a French file, a preference store for the chosen language and an
 * engine that reads from that folder. Localisation is one object shared by the process, so the
 * fixture clears it before and after a test. Clearing also makes the next lookup read the files
 * again, which the test with malformed files relies on.
 */
#include "platform/packages/Localisation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

struct LocalisationTest : ::testing::Test {
    TempDir content;
    // Declared before prefs, so the folder holding prefs.db outlives the store.
    TempDir data;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        std::filesystem::create_directories(content.path() / "localisation");
        file("en.json",
             R"({"language": "en", "terms": {"Level 0 Ins": "Hunt a rabbit.", "Hello": "Hello"}})");
        file("fr.json", R"({"language": "fr", "terms": {"Hello": "Bonjour"}})");
        prefs = std::make_unique<PreferenceStore>(data / "prefs.db");
        PreferenceStore::setCurrent(prefs.get());
        engine = std::make_unique<Engine>();
        engine->scenes().setContentDir(content.path().string());
        Localisation::instance().clear();
    }
    void TearDown() override {
        // The engine goes first, and the current store is unset while prefs still exists, so no
        // pointer to a dead store is left.
        engine.reset();
        PreferenceStore::setCurrent(nullptr);
        Localisation::instance().clear();
    }
    void file(const std::string& name, const std::string& body) {
        // The temporary stream is closed at the end of the statement, so the body is written out
        // when the call returns.
        std::ofstream(content.path() / "localisation" / name) << body;
    }
    ui::Text& localisedText(const std::string& term) {
        GameObject& go = engine->createObject("Label");
        ui::Text& t = go.addComponent<ui::Text>();
        t.text = "authored";
        if (!term.empty())
            go.addComponent<Localize>().SetTerm(term);
        else
            go.addComponent<Localize>();
        return t;
    }
};

TEST_F(LocalisationTest, SetTermShowsTheTextAtOnce) {
    ui::Text& t = localisedText("");
    EXPECT_EQ(t.text, "authored") << "no term keeps the authored text";
    t.gameObject().getComponent<Localize>()->SetTerm("Level 0 Ins");
    EXPECT_EQ(t.text, "Hunt a rabbit.");
}

TEST_F(LocalisationTest, TermIsAppliedWhenTheTextIsEnabled) {
    GameObject& go = engine->createObject("Label");
    go.setActive(false);
    ui::Text& t = go.addComponent<ui::Text>();
    // Sets the field without SetTerm, so the text changes only when the object is activated.
    go.addComponent<Localize>().term = "Hello";
    EXPECT_EQ(t.text, "");
    go.setActive(true);
    EXPECT_EQ(t.text, "Hello");
}

TEST_F(LocalisationTest, AMissingTermShowsItselfAndIsLogged) {
    // This fixture does not clear the log, so the test compares counts: one more line than before.
    std::size_t before = Log::capture().count("no text for term 'Level 99 Ins'");
    ui::Text& t = localisedText("Level 99 Ins");
    EXPECT_EQ(t.text, "Level 99 Ins");
    EXPECT_EQ(Log::capture().count("no text for term 'Level 99 Ins'"), before + 1);
}

TEST_F(LocalisationTest, SavedLanguageWithFallbackToEnglish) {
    EXPECT_EQ(Localisation::instance().language(), "en");
    ui::Text& hello = localisedText("Hello");
    ui::Text& level = localisedText("Level 0 Ins");
    Localisation::instance().setLanguage("fr");
    EXPECT_EQ(prefs->getString(Localisation::languageKey), "fr");
    // Labels that exist already change with the language.
    EXPECT_EQ(hello.text, "Bonjour");
    EXPECT_EQ(level.text, "Hunt a rabbit.") << "French lacks it; English stands in";
}

TEST_F(LocalisationTest, LanguageNamesCannotReachOutsideTheFolder) {
    for (const char* bad : {"../en", "a/b", "", "en.json"}) {
        SCOPED_TRACE(bad);
        Localisation::instance().setLanguage(bad);
        EXPECT_EQ(Localisation::instance().language(), "en");
    }
    // Written straight to the store, not through setLanguage: a saved name is checked as well when
    // it is read.
    prefs->setString(Localisation::languageKey, "../../etc");
    EXPECT_EQ(Localisation::instance().language(), "en");
}

TEST_F(LocalisationTest, MalformedFilesLeaveTermsUntranslated) {
    // Not JSON, terms as a list, and a list at the top: each leaves the term without a value, and
    // no exception comes out.
    for (const char* body : {"{not json", R"({"terms": ["a"]})", R"([1, 2])"}) {
        SCOPED_TRACE(body);
        file("en.json", body);
        Localisation::instance().clear();
        EXPECT_FALSE(Localisation::instance().translate("Hello").has_value());
    }
    // A term whose value is not a text is skipped; the rest load.
    file("en.json", R"({"terms": {"Hello": 3, "Bye": "Bye"}})");
    Localisation::instance().clear();
    EXPECT_FALSE(Localisation::instance().translate("Hello").has_value());
    EXPECT_EQ(Localisation::instance().translate("Bye").value_or(""), "Bye");
}

} // namespace
} // namespace talon::test
