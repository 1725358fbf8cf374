// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FailureTexts.h"

#include "app/Languages.h"

namespace languages {

const char* const kServerRefusedTexts = "sunucu reddetti (%1),il server rifiuta (%1),"
                                        "el servidor rechaza (%1),Server lehnt ab (%1),"
                                        "server refused (%1)";
const char* const kNoAnswerTexts = "yan\xC4\xB1t yok ya da durdu,nessuna risposta o bloccato,"
                                   "sin respuesta o detenido,keine Antwort oder stockt,"
                                   "no answer or stalled";
const char* const kTooManyRedirectsTexts
    = "\xC3\xA7ok fazla y\xC3\xB6nlendirme,troppi redirect,demasiadas redirecciones,"
      "zu viele Umleitungen,too many redirects";
const char* const kRedirectNotHttpTexts
    = "http olmayan adrese y\xC3\xB6nlendirme,redirect a indirizzo non http,"
      "redirecci\xC3\xB3n a una direcci\xC3\xB3n no http,Umleitung auf eine Nicht-http-Adresse,"
      "a redirect to an address that is not http";
const char* const kBadAnswerTexts = "yan\xC4\xB1t okunamad\xC4\xB1,risposta illeggibile,"
                                    "respuesta ilegible,Antwort unlesbar,unreadable answer";
const char* const kCutShortTexts
    = "kesildi ve devam edilemedi,interrotto e non ripreso,"
      "cortado y no reanudado,abgebrochen und nicht fortgesetzt,cut off and not resumed";
const char* const kWriteFailedTexts
    = "disk dolu ya da dosya yaz\xC4\xB1lam\xC4\xB1yor,disco pieno o file non scrivibile,"
      "disco lleno o archivo no escribible,Platte voll oder Datei nicht schreibbar,"
      "disk full or file not writable";
const char* const kNoDiskSpaceTexts
    = "diskte yeterli yer yok,spazio su disco insufficiente,espacio en disco insuficiente,"
      "zu wenig Platz auf der Platte,not enough disk space";
const char* const kNoEncoderTexts = "FFmpeg yok,manca FFmpeg,falta FFmpeg,FFmpeg fehlt,no FFmpeg";
const char* const kConversionFailedTexts = "\xC3\xA7"
                                           "evrilemedi,conversione fallita,conversi\xC3\xB3n "
                                           "fallida,Umwandeln misslungen,conversion failed";
const char* const kConversionTooLongTexts
    = "\xC3\xA7"
      "evirme \xC3\xA7ok uzun s\xC3\xBCrd\xC3\xBC,conversione troppo lunga,"
      "conversi\xC3\xB3n demasiado larga,Umwandeln dauerte zu lange,conversion took too long";
const char* const kCopyFailedTexts
    = "Videolar\xC4\xB1m'a ta\xC5\x9F\xC4\xB1namad\xC4\xB1,copia in Videolar\xC4\xB1m fallita,"
      "copia a Videolar\xC4\xB1m fallida,Kopie nach Videolar\xC4\xB1m misslungen,"
      "copy to Videolar\xC4\xB1m failed";
const char* const kFolderRefusedTexts
    = "program klas\xC3\xB6r\xC3\xBC size ait de\xC4\x9Fil,cartella del programma non tua,"
      "carpeta del programa ajena,Ordner geh\xC3\xB6rt nicht Ihnen,program folder not yours";
const char* const kFolderAdviceTexts
    = "XDG_DATA_HOME'u kendi klas\xC3\xB6r\xC3\xBCn\xC3\xBCze y\xC3\xB6nlendirin,"
      "Puntare XDG_DATA_HOME a una cartella propria,"
      "Apunte XDG_DATA_HOME a una carpeta propia,"
      "XDG_DATA_HOME auf einen eigenen Ordner setzen,"
      "Point XDG_DATA_HOME to a folder of your own";
const char* const kKeptVideoTexts = "Video program klas\xC3\xB6r\xC3\xBCnde; yeri listede,"
                                    "Il video \xC3\xA8 nella cartella del programma (vedi lista),"
                                    "El video est\xC3\xA1 en la carpeta del programa (ver lista),"
                                    "Das Video liegt im Programmordner (siehe Liste),"
                                    "The video is in the program folder (see the list)";
const char* const kResumingTexts = "devam ediyor..,riprende..,reanudando..,Fortsetzen..,resuming..";

const char* const kNoPlayerTexts
    = "sayfada desteklenen oynat\xC4\xB1"
      "c\xC4\xB1 yok,nessun lettore supportato nella pagina,la p\xC3\xA1gina no tiene un "
      "reproductor compatible,kein unterst\xC3\xBCtzter Player auf der Seite,no supported player "
      "on the page";
const char* const kConnectionRefusedTexts
    = "sunucu ba\xC4\x9Flant\xC4\xB1y\xC4\xB1 reddetti,il server rifiuta la connessione,el "
      "servidor rechaza la conexi\xC3\xB3n,Server verweigert die Verbindung,server refused the "
      "connection";
const char* const kNameNotFoundTexts
    = "sunucu ad\xC4\xB1 bulunamad\xC4\xB1,nome del server non trovato,nombre del servidor no "
      "encontrado,Servername nicht gefunden,server name not found";
const char* const kNoAnswerInTimeTexts
    = "zaman\xC4\xB1nda yan\xC4\xB1t gelmedi,nessuna risposta in tempo,sin respuesta a "
      "tiempo,keine rechtzeitige Antwort,no answer in time";
const char* const kCertificateRefusedTexts
    = "sertifika reddedildi,certificato rifiutato,certificado rechazado,Zertifikat "
      "abgelehnt,certificate refused";
const char* const kSecureConnectionFailedTexts
    = "g\xC3\xBCvenli ba\xC4\x9Flant\xC4\xB1 kurulamad\xC4\xB1,connessione sicura "
      "fallita,conexi\xC3\xB3n segura fallida,sichere Verbindung misslungen,secure connection "
      "failed";

namespace {

const char* searchReasonTable(lookup::SearchFailure kind)
{
    using lookup::SearchFailure;
    switch (kind) {
    case SearchFailure::NoPlayer:
        return kNoPlayerTexts;
    case SearchFailure::ServerRefused:
        return kServerRefusedTexts;
    case SearchFailure::ConnectionRefused:
        return kConnectionRefusedTexts;
    case SearchFailure::NameNotFound:
        return kNameNotFoundTexts;
    case SearchFailure::NoAnswer:
        return kNoAnswerInTimeTexts;
    case SearchFailure::CertificateRefused:
        return kCertificateRefusedTexts;
    case SearchFailure::SecureConnectionFailed:
        return kSecureConnectionFailedTexts;
    case SearchFailure::Unknown:
        break;
    }
    return nullptr;
}

const char* reasonTable(FailureKind kind)
{
    switch (kind) {
    case FailureKind::ServerRefused:
        return kServerRefusedTexts;
    case FailureKind::NoAnswer:
        return kNoAnswerTexts;
    case FailureKind::TooManyRedirects:
        return kTooManyRedirectsTexts;
    case FailureKind::RedirectNotHttp:
        return kRedirectNotHttpTexts;
    case FailureKind::BadAnswer:
        return kBadAnswerTexts;
    case FailureKind::CutShort:
        return kCutShortTexts;
    case FailureKind::WriteFailed:
        return kWriteFailedTexts;
    case FailureKind::NoDiskSpace:
        return kNoDiskSpaceTexts;
    case FailureKind::NoEncoder:
        return kNoEncoderTexts;
    case FailureKind::ConversionFailed:
        return kConversionFailedTexts;
    case FailureKind::ConversionTooLong:
        return kConversionTooLongTexts;
    case FailureKind::CopyFailed:
        return kCopyFailedTexts;
    case FailureKind::FolderRefused:
        return kFolderRefusedTexts;
    }
    return kCutShortTexts;
}

} // namespace

QString failureReason(const RowFailure& failure, int index)
{
    const QString reason = itemgetir(QString::fromUtf8(reasonTable(failure.kind)), index);
    if (failure.kind == FailureKind::ServerRefused)
        return reason.arg(failure.statusCode);
    return reason;
}

QString failureStatus(const QString& failedWord, const RowFailure& failure, int index)
{
    return failedWord + QLatin1Char(' ') + failureReason(failure, index);
}

QString failureMessage(const QString& failedWord, const RowFailure& failure, int index)
{
    const QString status = failureStatus(failedWord, failure, index);
    if (failure.kind == FailureKind::FolderRefused)
        return folderRefusedMessage(failedWord, index);
    if (failure.kind != FailureKind::CopyFailed)
        return status;
    return status + QStringLiteral(". ") + itemgetir(QString::fromUtf8(kKeptVideoTexts), index);
}

QString searchFailureReason(const lookup::SearchFailureReason& reason, int index)
{
    const char* table = searchReasonTable(reason.kind);
    if (!table)
        return QString();
    const QString text = itemgetir(QString::fromUtf8(table), index);
    if (reason.kind == lookup::SearchFailure::ServerRefused)
        return text.arg(reason.status);
    return text;
}

QString folderRefusedMessage(const QString& failedWord, int index)
{
    return failureStatus(failedWord, { FailureKind::FolderRefused }, index) + QStringLiteral(". ")
        + itemgetir(QString::fromUtf8(kFolderAdviceTexts), index);
}

} // namespace languages
