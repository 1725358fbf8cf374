// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Languages.h"

#include "platform/SettingsStore.h"
#include "queue/ListRow.h"

namespace languages {

const char* const kLabel3Caption
    = "Video Servisi:,Video Assistente:,Servidor Video:,Videobediener:,Video Server:";
const char* const kLabel1Caption
    = "Video Adresi:,Video Collegamento:,Acoplamiento Video:,Videoverbindung:,Video Link:";
const char* const kLabel4Caption = "Bi\xC3\xA7im:,Disposizione:,Formato:,Format:,Format:";
const char* const kLabel2Caption = "Web Sayfas\xC4\xB1na git !,Andare al Home Page,"
                                   "ir al Home Page,Zum Home Page gehen,Go to HomaPage";
const char* const kCmdGetCaption = "Ara!,Ricerca ,B\xC3\xBAsqueda,Suche,Search";
const char* const kLabel9Caption
    = "Video Boyut:,Video formato:,tama\xC3\xB1o video:,Videosize:,Video Size:";
const char* const kCommand1Caption = "Listeye Ekle,aggiungere alla Lista,Agregar a la Lista,"
                                     "Liste Hinzuf\xC3\xBCgen,Add to List";
const char* const kCheck1Caption = "Ses,Suono,Sonido,Ton,Sound";
const char* const kFinishedTexts = downloadlist::kFinishedTexts;
const char* const kListHeaders
    = "|Dosya listesi|Durum|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
      "yeri|ALink|blink|format|tmpfile|dwnindex,"
      "|Lista della lima|Condizione|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
      "yeri|ALink|blink|format|tmpfile|dwnindex,"
      "|Lista del archivo|Estado|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
      "yeri|ALink|blink|format|tmpfile|dwnindex,"
      "|Akte Liste|Status|Dosya \xC4\xB0smi|Kay\xC4\xB1t yeri|ALink|blink|format|tmpfile|dwnindex,"
      "|File List|Status|Dosya \xC4\xB0smi|Kay\xC4\xB1t yeri|ALink|blink|format|tmpfile|dwnindex";
const char* const kWaitingTexts = downloadlist::kWaitingTexts;
const char* const kConvertingTexts = downloadlist::kConvertingTexts;
const char* const kEnterAddressTexts = "adresi buraya giriniz...,Entrare nell'indirizzo "
                                       "qui..,Incorporar la direcci\xC3\xB3n aqu\xC3\xAD..,"
                                       "Die Adresse hier eintragen..,Enter the address here....";
const char* const kBadAddressTexts
    = "Video adresi ge\xC3\xA7"
      "ersiz,i video adresses \xC3\xA8 non validi,"
      "los adresses video son inv\xC3\xA1lidos ,die videoadresses ist unzul\xC3\xA4ssig ,"
      "the video adresses is not valid";
const char* const kFoundTexts
    = "Dosya Bulundu.Listeye ekleyiniz..,La lima \xC3\xA8 trovata.Aggiungere la lista.,"
      "Se encuentra el archivo.Agregar la lista.,Akte wird gefunden.Die Liste addieren. ,"
      "File is found.Add the list.,";
const char* const kSearchingTexts
    = "Dosya aran\xC4\xB1yor..,ricerca..,el buscar..,Suchen..,Searching..";
const char* const kNotFoundTexts
    = "Dosya Bulunamad\xC4\xB1 yada ba\xC4\x9Flant\xC4\xB1 kesildi.Tekrar deneyiniz,"
      "lima non trovata,archivo no encontrado.recomprobaci\xC3\xB3n.,"
      "Akte nicht gefunden.Wiederholung.,file not found.Retry,";
const char* const kFailedTexts = "Hata!,Errore!,\xC2\xA1"
                                 "Error!,Fehler!,Error!";
const char* const kEncoderMissingTexts
    = "FFmpeg bulunamad\xC4\xB1: videolar d\xC3\xB6n\xC3\xBC\xC5\x9Ft\xC3\xBCr\xC3\xBClemez,"
      "FFmpeg non trovato: i video non possono essere convertiti,"
      "FFmpeg no encontrado: los videos no se pueden convertir,"
      "FFmpeg nicht gefunden: Videos k\xC3\xB6nnen nicht umgewandelt werden,"
      "FFmpeg not found: videos cannot be converted";
const char* const kLinkNotOpenedTexts
    = "Ba\xC4\x9Flant\xC4\xB1 a\xC3\xA7\xC4\xB1lamad\xC4\xB1: a\xC3\xA7"
      "acak program yok (xdg-open),"
      "Impossibile aprire il collegamento: nessun programma per aprirlo (xdg-open),"
      "Impossible abrir el enlace: ning\xC3\xBAn programa para abrirlo (xdg-open),"
      "Verkn\xC3\xBCpfung nicht ge\xC3\xB6"
      "ffnet: kein Programm zum \xC3\x96"
      "ffnen (xdg-open),"
      "The link cannot be opened: no program to open it (xdg-open)";

const char* const kCancelledTexts
    = "\xC4\xB0ptal edildi.,Annullato.,Cancelado.,Abgebrochen,Cancelled.";
const char* const kCancelRowTexts = "\xC4\xB0ptal et,Annulla,Cancelar,Abbrechen,Cancel";
const char* const kTryRowAgainTexts = "Yeniden dene,Riprova,Reintentar,Erneut versuchen,Try again";
const char* const kOpenVideoTexts = "Videoyu a\xC3\xA7,Apri il video,Abrir el video,Video \xC3\xB6"
                                    "ffnen,Open video";
const char* const kShowInFolderTexts
    = "Klas\xC3\xB6rde g\xC3\xB6ster,Mostra nella cartella,Mostrar en la carpeta,"
      "Im Ordner zeigen,Show in folder";
const char* const kCopyPageAddressTexts
    = "Sayfa adresini kopyala,Copia l'indirizzo della pagina,"
      "Copiar la direcci\xC3\xB3n de la p\xC3\xA1gina,Seitenadresse kopieren,Copy page address";
const char* const kVideoMissingTexts
    = "Video Videolar\xC4\xB1m klas\xC3\xB6r\xC3\xBCnde bulunamad\xC4\xB1,"
      "Il video non \xC3\xA8 pi\xC3\xB9 in Videolar\xC4\xB1m,"
      "El video ya no est\xC3\xA1 en Videolar\xC4\xB1m,"
      "Das Video ist nicht mehr in Videolar\xC4\xB1m,"
      "The video is no longer in Videolar\xC4\xB1m";

const char* const kSettingsApplication = "dedividizorariri";
const char* const kSettingsSection = "Settings";
const char* const kSettingsKey = "Language";

QString itemgetir(const QString& source, int index)
{
    if (index < 0)
        return QString();
    return source.section(QLatin1Char(','), index, index);
}

QChar decimalSign(int index)
{
    constexpr int kEnglish = 4;
    return index == kEnglish ? QLatin1Char('.') : QLatin1Char(',');
}

int languageIndexFromSetting(const QString& stored)
{
    static const QStringList valid = { QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") };
    const int index = int(valid.indexOf(stored));
    return index < 0 ? 0 : index;
}

int savedLanguageIndex()
{
    return languageIndexFromSetting(platform::GetSetting(QString::fromLatin1(kSettingsApplication),
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(kSettingsKey),
        QStringLiteral("0")));
}

void saveLanguageIndex(int index)
{
    platform::SaveSetting(QString::fromLatin1(kSettingsApplication),
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(kSettingsKey),
        QString::number(index));
}

} // namespace languages
