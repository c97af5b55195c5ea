// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainTexts.h"

#include "settings/CoVarStd.h"

namespace vardo::TFMainTexts {
namespace {

// The German captions are written without umlauts; the window definition's own captions (with
// umlauts) stay until the first SETLANGUAGE with 1 or 2.
constexpr CaptionRow kCaptions[] = {
    {"Datei1", "Datei", "File"},
    {"DateiTyp1", "Datei - Typ", "Type of file"},
    {"MI_Datei_Oeffnen", "Datei oeffnen", "Load file"},
    {"MI_SaveData", "Datei speichern", "Save file"},
    {"MSelPort", "Port einstellen", "Choose COM - port"},
    {"Verbindungprfen1", "Verbindung pruefen", "Test line"},
    {"Beenden1", "Beenden", "Exit"},
    {"MI_QuickProg", "Quick-Prog.", "Quick-Prog."},
    {"QPListeLoeschen_", "Quick-Prog.Liste loeschen", "Delete Quick-Prog. list"},
    {"MI_ProgRead", "Prog./Lesen", "Prog/Read"},
    {"Prozessorlschen1", "Loeschen", "Erase"},
    {"Programmieren2", "Programmieren", "Program"},
    {"Prfen1", "Mit Puffer vergleichen", "Compare with buffer"},
    {"LockBitssetzten1", "Lock-Bits setzen", "Set Lock-Bits"},
    {"Einlesen1", "Einlesen", "Read"},
    {"MemoryDumpanzeigen1", "Hauptspeicher anzeigen", "Show main memory"},
    {"MI_ProgOverDMX", "Prog. ueber DMX", "Prog. over DMX"},
    {"MI_DataInFlash", "Daten uebertragen", "Transfer file"},
    {"AVRDatenfrTaste1bertragen", "Prog.-Daten in Pos. 1 speichern", "Transfer file to memory: 1"},
    {"AVRDatenfrTaste2bertragen", "Prog.-Daten in Pos. 2 speichern", "Transfer file to memory: 2"},
    {"AVRDatenfrTaste3bertragen", "Prog.-Daten in Pos. 3 speichern", "Transfer file to memory: 3"},
    {"AVRDatenfrTaste4bertragen", "Prog.-Daten in Pos. 4 speichern", "Transfer file to memory: 4"},
    {"AVRDatenfrTaste5bertragen", "Prog.-Daten in Pos. 5 speichern", "Transfer file to memory: 5"},
    {"AVRDatenfrTaste6bertragen", "Prog.-Daten in Pos. 6 speichern", "Transfer file to memory: 6"},
    {"AVRDatenfrTaste7bertragen", "Prog.-Daten in Pos. 7 speichern", "Transfer file to memory: 7"},
    {"AVRDatenfrTaste8bertragen", "Prog.-Daten in Pos. 8 speichern", "Transfer file to memory: 8"},
    {"AVRDatenfrTaste9bertragen", "Prog.-Daten in Pos. 9 speichern", "Transfer file to memory: 9"},
    {"AVRDatenfrTaste10bertragen", "Prog.-Daten in Pos. 10 speichern", "Transfer file to memory: 10"},
    {"AVRDatenfrTaste11bertragen", "Prog.-Daten in Pos. 11 speichern", "Transfer file to memory: 11"},
    {"AVRDatenfrTaste12bertragen", "Prog.-Daten in Pos. 12 speichern", "Transfer file to memory: 12"},
    {"AVRDatenfrTaste13bertragen", "Prog.-Daten in Pos. 13 speichern", "Transfer file to memory: 13"},
    {"AVRDatenfrTaste14bertragen", "Prog.-Daten in Pos. 14 speichern", "Transfer file to memory: 14"},
    {"AVRDatenfrTaste15bertragen", "Prog.-Daten in Pos. 15 speichern", "Transfer file to memory: 15"},
    {"AVRDatenfrTaste16bertragen", "Prog.-Daten in Pos. 16 speichern", "Transfer file to memory: 16"},
    {"Mi_LoadFileList", "Dateiliste aus VARDO laden", "Load file list"},
    {"MI_DelProgFlash", "Alle Dateien im VARDO loeschen", "Erase all 16 files"},
    {"MI_VardoTyp", "Vardo Typ einstellen", "Set Vardo type"},
    {"MI_PgFileAnz4", "Anz. Speicherplaetze  -->  4", "Number of files -->  4"},
    {"MI_PgFileAnz16", "Anz. Speicherplaetze  -->  16", "Number of files -->  16"},
    {"Hilfe1", "Hilfe", "Help"},
    {"Kabelbelegung1", "Kabelbelegung", "Program connector"},
    {"DeutschEnglish1", "<Deutsch>/English", "German/<English>"},
    {"MI_SonderFkt", "Sonderfunktionen", "Special"},
    {"Label2", "Dateiname", "File name"},
    {"Label3", "Datei-Typ", "Type of file"},
    {"Label4", "Prozessor", "Processor"},
    {"Label5", "Speichergr.", "Size of memory"},
    {"Label20", "Fuse-Einstellung", "Fuse set"},
    {"Label10", "Daten im Puffer", "Data in buffer"},
    {"Label17", "Daten-Info", "Data - info"},
    {"Label15", "Port-Info", "Port - info"},
    {"Label14", "Programmer-Typ", "Type of Progr."},
    {"Label12", "Status-Info", "Status - info"},
};

// The German text is the lookup key, so a message reworded where it is used needs the same change
// here; otherwise it finds no row and stays German in the English program. AppWindows asks for
// "Bereit", for example, and gets "Ready". Texts that differ only in a number, such as the three
// storage limits, need a row each.
constexpr TextPair kMessages[] = {
    {"Keine Daten im Puffer --> Daten laden.", "No data in buffer --> load file"},
    {"Keine Verbindung zum Programmer --> COM-Port pruefen", "No connection to the programmer --> check the COM port"},
    {"Soll der Prozessor wirklich geloescht werden !?!", "Erase the processor --> are you sure !?!"},
    {"AVR-Prozessor ist geloescht !!!", "The AVR processor is erased !!!"},
    {"Lock-Bits des AVR-Prozessors wurden gesetzt !!!", "Lock - bits are set !!!"},
    {"Programmer nicht erkannt", "Programmer not found"},
    {"Programmer ist bereit", "Programmer ready"},
    {"Prozessor-Speicher zu klein !!!", "Memory of processor to small !!!"},
    {"Sind Sie sicher ?", "Are you sure ?"},
    {"Bereit", "Ready"},
    {"Nicht bereit", "Not Ready"},
    {"Daten erfolgreich in Programmer uebertragen", "Data transfer successful"},
    {"Fehler bei Datenuebertragung", "Error during data transfer"},
    {"Falscher Programmer !!!", "Wrong programmer !!!"},
    {"Bootloader konnte nicht gestartet werden !!!", "Bootloader could not be started !!!"},
    {"ON-Taste waehrend UPDATE gedrueckt halten", "Press and hold the ON button during UPDATE"},
    {"Nur VARDO2 oder VARDO3 - Datei erlaubt !!!", "Only VARDO2 or VARDO3 - file allowed !!!"},
    {"VARDO konnte nicht gestartet werden !!!", "VARDO could not be started !!!"},
    {"VARDO neu gestartet !!!", "VARDO restarted !!!"},
    {"Speicherbedarf zu gross (max. 130 KByte)", "Storage requirements too big (max. 130 KByte)"},
    {"Speicherbedarf zu gross (max. 523 KByte)", "Storage requirements too big (max. 523 KByte)"},
    {"Speicherbedarf zu gross (max. 2000 KByte)", "Storage requirements too big (max. 2000 KByte)"},
    {"Sind Sie sicher ?   Der Speicher wird geloescht !!!", "Are you sure ?  The memory will be erased !!!"},
};

}  // namespace

// The table has static storage, so what is returned here can be used for the whole run.
CaptionTable captions() { return kCaptions; }
TextTable messages() { return kMessages; }

// The language is not a parameter: the result follows the setting at the time of the call, and a
// text already placed in the status line does not change with a later switch. Only fixed texts can
// match a row, so a message with a path in it is composed by a function of its own below.
std::string mainLKORR(const std::string& text) { return translateOrKeep(kMessages, text); }

namespace {
// Every value other than ENGLISH counts as German, so the questions below have a text for an
// unexpected setting too. This differs from mainCaption, which gives nothing for a language it
// does not know.
bool english() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }
}  // namespace

// The two texts are not translations of each other: only the English one names the list. The
// German one also differs from the "Sind Sie sicher ?" of the message table, so mainLKORR would
// return it unchanged.
std::string quickListDeleteQuestion() {
  return english() ? "Delete the Quick-Prog. list --> are you sure ?" : "Sind Sie sicher !!!";
}

// The path goes into the sentence as it is given, without shortening or quoting: "a.hex" gives
// "The file a.hex already exists." and, after an empty line, the question. Yes means that the old
// file is lost.
std::string replaceFileQuestion(const std::string& path) {
  return english() ? "The file " + path + " already exists.\n\nReplace it ?"
                   : "Die Datei " + path + " ist schon vorhanden.\n\nSoll sie ersetzt werden ?";
}

// Yes means save first here, while in the two questions above yes goes ahead with the loss. A
// caller must not treat the answers alike. The German text has umlauts, unlike the rows of the
// tables, so this source must keep its encoding.
std::string quitWithChipDataQuestion() {
  return english() ? "The buffer holds the data read from the chip, which have not been saved.\n\n"
                     "Save them before quitting ?"
                   : "Der Puffer enthält die aus dem Prozessor gelesenen Daten, die noch nicht "
                     "gespeichert sind.\n\nVor dem Beenden speichern ?";
}

// The routine name is part of the message and stays the same in both languages; only the words
// around it change.
std::string fileListErrorText() {
  return english() ? "Error in routine : ReadFileListFromVardo" : "Fehler in Routine : ReadFileListFromVardo";
}

// The language comes from the caller and not from CoVarStd::LANGUAGE, so the result does not
// depend on whether the setting has been changed yet. Entries added to the menu at start, such as
// "MI_MemMap", have no row here; they get their captions from MenuModel::applyOwnCaptions.
std::optional<std::string> mainCaption(const std::string& control, int32_t language) {
  // "Beenden1" gives "Beenden" for 1 and "Exit" for 2. "MHlpSig" has no row, so it gives nullopt
  // and keeps "Signature" in both languages.
  return findCaption(kCaptions, control, language);
}

}  // namespace vardo::TFMainTexts
