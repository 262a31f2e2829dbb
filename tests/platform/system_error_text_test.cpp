// A file failure's reason is said in the user's language for the common
// errors, and in the system's words for the others.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/language.h"
#include "platform/system_error_text.h"

namespace kromel {
namespace {

TEST(SystemErrorText, CommonFileErrorsAreSaidInTheLanguageChosen) {
  if (!std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo"))
    GTEST_SKIP() << "no compiled catalogues (msgfmt missing)";
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  const struct {
    int Error;
    const char* French;
    const char* Russian;
  } Cases[] = {
      {ENOSPC, "Plus d'espace disponible sur le périphérique", "Нет места на устройстве"},
      {EFBIG, "Fichier trop volumineux", "Файл слишком велик"},
      {EACCES, "Permission refusée", "Доступ запрещён"},
      {EROFS, "Système de fichiers en lecture seule", "Файловая система только для чтения"},
      {0, "erreur inconnue", "неизвестная ошибка"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Error);
    SelectLanguage("EN");  // no catalogue: the texts as written
    if (C.Error != 0) {
      EXPECT_EQ(SystemErrorText(C.Error), std::generic_category().message(C.Error));
    }
    ASSERT_TRUE(SelectLanguage("FR"));
    EXPECT_EQ(SystemErrorText(C.Error), C.French);
    ASSERT_TRUE(SelectLanguage("RU"));
    EXPECT_EQ(SystemErrorText(C.Error), C.Russian);
  }
  // Another error keeps the system's own words.
  EXPECT_EQ(SystemErrorText(ECONNRESET), std::generic_category().message(ECONNRESET));
  SelectLanguage("EN");
}

}  // namespace
}  // namespace kromel
