// Localised texts. Terms map to texts per language, read from
// content/localisation/<language>.json:
//   {"language": "en", "terms": {"Level 0 Ins": "Hunt your first prey.", ...}}
// A Localize component on a text widget keeps it showing its term.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Localisation {
  public:
    // The language when nothing is saved, and the fallback for a missing file or term.
    static constexpr const char* defaultLanguage = "en";
    // Preference key of the chosen language.
    static constexpr const char* languageKey = "Localisation.Language";

    static Localisation& instance();

    // The text of a term in the current language (or the default one); empty when
    // neither has it. Loads the language's file from the running engine's content on
    // first use.
    std::optional<std::string> translate(std::string_view term);

    // The saved language (default "en"). Setting it saves it and reloads.
    std::string language() const;
    void setLanguage(const std::string& language);

    // Replaces the terms of a language (tests, tools). False, with a log line, when the
    // document is not of the form above; nothing changes then.
    bool loadJson(const std::string& language, const nlohmann::json& doc,
                  const std::string& source = "<memory>");
    // Forgets everything loaded, so the next use reads the files again.
    void clear();

  private:
    struct Table {
        std::filesystem::path dir; // content folder it was read from; empty for loadJson
        bool fromFile = false;
        std::unordered_map<std::string, std::string> terms;
    };
    const Table* table(const std::string& language);

    std::unordered_map<std::string, Table> tables_;
};

// Keeps the text widget on its object showing the text of its term.
class Localize : public Behaviour {
    TALON_COMPONENT(Localize)
  public:
    std::string term;

    // Sets the term and shows its text at once.
    void SetTerm(const std::string& newTerm);
    // Shows the current term's text; a term without a text shows the term itself.
    void OnLocalize();

    void onEnable() override;
};

} // namespace talon
