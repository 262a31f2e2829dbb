// The compiled catalogues keep what the program relies on in each
// translation: the spaces around a text that is joined to a value, the
// printf placeholders, the "..." of a command that asks more, the menu
// accelerator, the count of ";"-separated items and the "[x..]" markup of a
// radio item.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/language.h"

namespace kromel {
namespace {

std::string CatalogueOf(const char* Language) {
  return std::string(KROMEL_LOCALE_DIR) + "/" + Language + "/LC_MESSAGES/kromel.mo";
}

std::string Leading(const std::string& S) { return S.substr(0, S.find_first_not_of(" \t\n")); }

std::string Trailing(const std::string& S) {
  const size_t Last = S.find_last_not_of(" \t\n");
  return Last == std::string::npos ? S : S.substr(Last + 1);
}

std::vector<std::string> Placeholders(const std::string& S) {
  static const std::regex Directive(R"(%(%|[-+ #0]*[0-9]*(\.[0-9]+)?(l|ll|h|z)?[diouxXeEfFgGcsp]|[0-9]+))");
  std::vector<std::string> Out;
  for (auto It = std::sregex_iterator(S.begin(), S.end(), Directive); It != std::sregex_iterator(); ++It)
    Out.push_back(It->str());
  return Out;
}

size_t Count(const std::string& S, char C) { return size_t(std::count(S.begin(), S.end(), C)); }

bool EndsWith(const std::string& S, const std::string& End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

std::string Markup(const std::string& S) {
  static const std::regex Prefix(R"(^\[x[0-9]+\])");
  std::smatch M;
  return std::regex_search(S, M, Prefix) ? M.str() : std::string();
}

// What a translation of English broke; empty when nothing.
std::string Broken(const std::string& English, const std::string& T) {
  if (Leading(T) != Leading(English)) return "leading spaces";
  if (Trailing(T) != Trailing(English)) return "trailing spaces";
  if (Placeholders(T) != Placeholders(English)) return "placeholders";
  if (EndsWith(T, "...") != EndsWith(English, "...")) return "\"...\"";
  if (Count(T, '&') != Count(English, '&')) return "accelerator";
  // An item list has ";" without a space after it (a sentence has "; ").
  if (Count(T, ';') != Count(English, ';') && English.find("; ") == std::string::npos)
    return "count of items";
  if (Count(T, '\t') != Count(English, '\t') || Count(T, '\n') != Count(English, '\n')) return "tabs or lines";
  if (Markup(T) != Markup(English)) return "[x..] markup";
  return {};
}

TEST(TranslationCatalogues, RulesCatchWhatBreaksAText) {
  const struct {
    const char* English;
    const char* Translation;
    const char* Broken;
  } Cases[] = {
      {"Turn on ", "Activer ", ""},
      {"Turn on ", "Activer", "trailing spaces"},
      {" tab", "(onglet)", "leading spaces"},
      {"Undo %s", "Annuler %s", ""},
      {"Undo %s", "Annuler", "placeholders"},
      {" [Preset %u kb]", " [Préréglage %s Ko]", "placeholders"},
      {"Gray 20%", "Gris 20 %", ""},
      {"Open image...", "Ouvrir une image", "\"...\""},
      {"&File", "Fichier", "accelerator"},
      {"Gamma;Multiply;Add", "Gamma;Multiplier", "count of items"},
      {"Gamma;Multiply;Add", "Gamma;Multiplier;Ajouter", ""},
      {"Off;BMD Film;Linear", "Désactivé;BMD Film;Linéaire", ""},
      {"damaged; nothing", "endommagé ; rien", ""},
      {"[x21]Channels", "Canaux", "[x..] markup"},
      {"Hue: %4s%%\tSat: %4s%%", "Teinte : %4s%% Sat : %4s%%", "tabs or lines"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Broken(C.English, C.Translation), C.Broken) << C.English;
}

TEST(TranslationCatalogues, FrenchAndRussianKeepSpacesPlaceholdersAndMarks) {
  for (const char* Language : {"fr", "ru"}) {
    if (!std::filesystem::exists(CatalogueOf(Language))) GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
    const auto Catalogue = ReadMessageCatalogue(CatalogueOf(Language));
    EXPECT_GT(Catalogue.size(), 400u) << Language;
    for (const auto& [English, T] : Catalogue)
      EXPECT_EQ(Broken(English, T), "") << Language << ": \"" << English << "\" -> \"" << T << "\"";
  }
}

}  // namespace
}  // namespace kromel
