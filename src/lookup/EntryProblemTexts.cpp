// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/ListEntry.h"

namespace lookup {

namespace {

// Five versions each, separated by commas, in the order of the language index: Turkish,
// Italian, Spanish, German, English. No version may hold a comma.
const char* const kTitleMissing
    = "Sayfada video ba\xC5\x9Fl\xC4\xB1\xC4\x9F\xC4\xB1 bulunamad\xC4\xB1. Listeye eklenmedi.,"
      "Titolo della pagina non trovato. Non aggiunto alla lista.,"
      "No se encontr\xC3\xB3 el t\xC3\xADtulo de la p\xC3\xA1gina. No se agreg\xC3\xB3 a la lista.,"
      "Seitentitel nicht gefunden. Nicht zur Liste hinzugef\xC3\xBCgt.,"
      "The page title was not found. Not added to the list.";

const char* const kPageAddressMissing
    = "Aktar\xC4\xB1lan sayfada video adresi bulunamad\xC4\xB1. Listeye eklenmedi.,"
      "Indirizzo del video non trovato nella pagina passata. Non aggiunto alla lista.,"
      "No se encontr\xC3\xB3 la direcci\xC3\xB3n del video en la p\xC3\xA1gina entregada. "
      "No se agreg\xC3\xB3 a la lista.,"
      "Videoadresse in der \xC3\xBC"
      "bergebenen Seite nicht gefunden. Nicht zur Liste hinzugef\xC3\xBCgt.,"
      "The handed-over page holds no video address. Not added to the list.";

const char* const kUnknownSite
    = "Aktar\xC4\xB1lan sayfan\xC4\xB1n video sitesi desteklenmiyor. Listeye eklenmedi.,"
      "Sito video della pagina passata non supportato. Non aggiunto alla lista.,"
      "El sitio de video de la p\xC3\xA1gina entregada no es compatible. No se agreg\xC3\xB3 a la "
      "lista.,"
      "Die Videoseite der \xC3\xBC"
      "bergebenen Seite wird nicht unterst\xC3\xBCtzt. Nicht zur Liste hinzugef\xC3\xBCgt.,"
      "The handed-over page names no supported video site. Not added to the list.";

const char* const kStreamMissing
    = "Sayfada video ba\xC4\x9Flant\xC4\xB1s\xC4\xB1 bulunamad\xC4\xB1. Tekrar "
      "arat\xC4\xB1n\xC4\xB1z.,"
      "Collegamento video non trovato nella pagina. Ripetere la ricerca.,"
      "No se encontr\xC3\xB3 el enlace del video en la p\xC3\xA1gina. Buscar de nuevo.,"
      "Videoverbindung in der Seite nicht gefunden. Erneut suchen.,"
      "The video link was not found in the page. Search again.";

const char* problemTexts(EntryResult result)
{
    switch (result) {
    case EntryResult::TitleMissing:
        return kTitleMissing;
    case EntryResult::PageAddressMissing:
        return kPageAddressMissing;
    case EntryResult::UnknownSite:
        return kUnknownSite;
    case EntryResult::StreamMissing:
        return kStreamMissing;
    case EntryResult::Added:
    case EntryResult::EmptyName:
        break;
    }
    return nullptr;
}

} // namespace

QString entryProblemText(EntryResult result, int languageIndex)
{
    const char* texts = problemTexts(result);
    if (!texts)
        return QString();
    const int index = languageIndex >= 0 && languageIndex <= 4 ? languageIndex : 0;
    return QString::fromUtf8(texts).section(QLatin1Char(','), index, index);
}

} // namespace lookup
