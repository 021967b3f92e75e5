/*
 * Turns terms into texts through one table per language, held in a single shared instance.
 * translate() asks language() for the saved choice and table() for its terms, which come from the
 * cache or are read from the JSON file on first use, then tries the default language.
 * setLanguage() saves a name and calls OnLocalize() on the Localize components it finds, and each
 * of those goes back through translate(). A file that fails to load is cached as an empty table,
 * so lookups in it simply miss.
 */
#include "platform/packages/Localisation.h"

#include "platform/core/Content.h"
#include "platform/core/JsonText.h"

#include <cctype>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

std::filesystem::path contentDir() {
    return Content::folder();
}

// Language names become file names: letters, digits, '-' and '_' only.
bool plainLanguageName(std::string_view name) {
    // With '/' and '.' refused, a name such as "../x" cannot lead the path built in table() out of
    // the localisation folder.
    if (name.empty() || name.size() > 16) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

} // namespace

Localisation& Localisation::instance() {
    static Localisation l;
    return l;
}

std::string Localisation::language() const {
    PreferenceStore* prefs = PreferenceStore::current();
    std::string lang = prefs ? prefs->getString(languageKey, defaultLanguage) : std::string(defaultLanguage);
    // Checked again on reading, since the stored value need not have come through setLanguage().
    return plainLanguageName(lang) ? lang : std::string(defaultLanguage);
}

void Localisation::setLanguage(const std::string& language) {
    if (!plainLanguageName(language)) {
        Log::warning("Localisation: ignored language name '" + language + "'");
        return;
    }
    // Without a store the choice is not kept, and the refresh below shows the default language.
    if (PreferenceStore* prefs = PreferenceStore::current()) prefs->setString(languageKey, language);
    for (Localize* l : Engine::current().findObjectsOfType<Localize>(true))
        l->OnLocalize();
}

bool Localisation::loadJson(const std::string& language, const nlohmann::json& doc,
                            const std::string& source) {
    if (!doc.is_object() || !doc.contains("terms") || !doc["terms"].is_object()) {
        Log::error("Localisation: " + source + " has no \"terms\" object");
        return false;
    }
    // Filled aside and moved in at the end, so the new terms replace the old ones rather than
    // merge with them.
    Table t;
    for (auto it = doc["terms"].begin(); it != doc["terms"].end(); ++it) {
        if (!it.value().is_string()) {
            Log::warning("Localisation: " + source + ": term '" + it.key() + "' is not a text; skipped");
            continue;
        }
        t.terms[it.key()] = it.value().get<std::string>();
    }
    tables_[language] = std::move(t);
    return true;
}

void Localisation::clear() {
    tables_.clear();
}

const Localisation::Table* Localisation::table(const std::string& language) {
    std::filesystem::path dir = contentDir();
    // Tables given through loadJson() directly have fromFile false and are served whatever the
    // content folder is.
    auto it = tables_.find(language);
    // A table read from another content folder (an earlier run in the same process) is stale.
    if (it != tables_.end() && (!it->second.fromFile || it->second.dir == dir)) return &it->second;

    Table t;
    t.dir = dir;
    t.fromFile = true;
    std::filesystem::path file = dir / "localisation" / (language + ".json");
    // With an error code exists() does not throw; a failed check counts as a missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Log::warning("Localisation: no file " + file.string());
    } else {
        std::string error;
        auto doc = Content::json(file, error);
        if (!doc || !loadJson(language, *doc, file.string())) {
            Log::error("Localisation: " + file.string() + " is not usable" +
                       (doc ? std::string() : " (" + error + ")"));
        } else {
            // loadJson() has just stored a table marked as not from a file; without these two
            // marks a later change of content folder would go unnoticed.
            tables_[language].dir = dir;
            tables_[language].fromFile = true;
            return &tables_[language];
        }
    }
    // Keeping the empty table means the file is not tried, or warned about, again on every lookup
    // until clear() or another content folder.
    tables_[language] = std::move(t);
    return &tables_[language];
}

std::optional<std::string> Localisation::translate(std::string_view term) {
    std::string lang = language();
    for (const std::string& l : {lang, std::string(defaultLanguage)}) {
        const Table* t = table(l);
        auto it = t->terms.find(std::string(term));
        if (it != t->terms.end()) return it->second;
        // When the current language is the default, the list holds it twice; this skips the
        // second, identical lookup.
        if (l == defaultLanguage) break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- Localize

void Localize::SetTerm(const std::string& newTerm) {
    term = newTerm;
    OnLocalize();
}

void Localize::OnLocalize() {
    if (term.empty()) return;
    ui::Text* text = gameObject().getComponent<ui::Text>();
    if (!text) return;
    if (auto s = Localisation::instance().translate(term)) {
        text->text = *s;
    } else {
        Log::warning("Localisation: no text for term '" + term + "'");
        text->text = term;
    }
}

void Localize::onEnable() {
    OnLocalize();
}

TALON_REGISTER(Localize) {
    TALON_FIELD(term);
    TALON_METHOD(SetTerm);
    TALON_METHOD(OnLocalize);
}

} // namespace talon
