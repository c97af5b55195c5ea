// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuModel.h"

#include <algorithm>
#include <stdexcept>

namespace vardo {
namespace {

// One row of the fixed menu. Plain pointers to literals let the table be constexpr; the
// constructor copies them into the strings of a MenuEntry. The parent refers to another row by
// name, and an empty one puts the row on the menu bar.
struct LayoutRow {
  const char* name;
  const char* parent;
  MenuKind kind;
  const char* caption;  // caption of the window definition (German)
};

constexpr MenuKind S = MenuKind::Submenu;
constexpr MenuKind I = MenuKind::Item;
constexpr MenuKind D = MenuKind::Separator;

// The window definition's menu, in order. SETLANGUAGE replaces most captions at start.
constexpr LayoutRow kLayout[] = {
    {"Datei1", "", S, "Datei"},
    {"DateiTyp1", "Datei1", S, "Datei - Typ"},
    {"MI_Binaer", "DateiTyp1", I, "BIN file"},
    {"MI_Hexfile", "DateiTyp1", I, "HEX dump file"},
    {"MI_IntelHexstandard", "DateiTyp1", I, "Intel standard file (HEX-File)"},
    {"MI_Intelextendedfile", "DateiTyp1", I, "Intel extended file"},
    {"MI_Tektronixhexfile", "DateiTyp1", I, "Tektronix hex file"},
    {"MI_Tektronixexthexfile", "DateiTyp1", I, "Tektronix ext. hex file"},
    {"MI_MotorolaS1file", "DateiTyp1", I, "Motorola S1 file"},
    {"MI_MotorolaS2file", "DateiTyp1", I, "Motorola S2 file"},
    {"MI_MotorolaS3file", "DateiTyp1", I, "Motorola S3 file"},
    {"MI_Datei_Oeffnen", "Datei1", I, "Datei öffnen"},
    {"MI_FileSaveTrenner", "Datei1", D, ""},
    {"MI_SaveData", "Datei1", I, "Datei speichern"},
    {"N5", "Datei1", D, ""},
    {"MSelPort", "Datei1", S, "Port einstellen"},
    {"SER1", "MSelPort", I, "COM1"},
    {"SER2", "MSelPort", I, "COM2"},
    {"SER3", "MSelPort", I, "COM3"},
    {"SER4", "MSelPort", I, "COM4"},
    {"SER5", "MSelPort", I, "COM5"},
    {"SER6", "MSelPort", I, "COM6"},
    {"SER7", "MSelPort", I, "COM7"},
    {"SER8", "MSelPort", I, "COM8"},
    {"SER9", "MSelPort", I, "COM9"},
    {"SER10", "MSelPort", I, "COM10"},
    {"Verbindungprfen1", "Datei1", I, "Verbindung prüfen"},
    {"N4", "Datei1", D, ""},
    {"Beenden1", "Datei1", I, "Beenden"},
    {"MI_QuickProg", "", S, "Quick-Prog."},
    {"FileName1", "MI_QuickProg", I, ""},
    {"FileName2", "MI_QuickProg", I, ""},
    {"FileName3", "MI_QuickProg", I, ""},
    {"FileName4", "MI_QuickProg", I, ""},
    {"FileName5", "MI_QuickProg", I, ""},
    {"FileName6", "MI_QuickProg", I, ""},
    {"FileName7", "MI_QuickProg", I, ""},
    {"FileName8", "MI_QuickProg", I, ""},
    {"FileName9", "MI_QuickProg", I, ""},
    {"FileName10", "MI_QuickProg", I, ""},
    {"FileName11", "MI_QuickProg", I, ""},
    {"FileName12", "MI_QuickProg", I, ""},
    {"FileName13", "MI_QuickProg", I, ""},
    {"FileName14", "MI_QuickProg", I, ""},
    {"FileName15", "MI_QuickProg", I, ""},
    {"FileName16", "MI_QuickProg", I, ""},
    {"FileName17", "MI_QuickProg", I, ""},
    {"FileName18", "MI_QuickProg", I, ""},
    {"FileName19", "MI_QuickProg", I, ""},
    {"FileName20", "MI_QuickProg", I, ""},
    {"MenuItem3", "MI_QuickProg", D, ""},
    {"QPListeLoeschen_", "MI_QuickProg", I, "Quick-Prog.Liste löschen"},
    {"MI_ProgRead", "", S, "Prog./Lesen"},
    {"Prozessorlschen1", "MI_ProgRead", I, "Löschen"},
    {"Programmieren2", "MI_ProgRead", I, "Programmieren"},
    {"Prfen1", "MI_ProgRead", I, "Mit Puffer vergleichen"},
    {"LockBitssetzten1", "MI_ProgRead", I, "Lock-Bits setzen"},
    {"Einlesen1", "MI_ProgRead", I, "Einlesen"},
    {"MI_PrgDmxTr", "MI_ProgRead", D, ""},
    {"MI_ProgOverDMX", "MI_ProgRead", I, "Prog. über DMX"},
    {"MI_DataInFlash", "", S, "Daten übertragen"},
    {"AVRDatenfrTaste1bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 1 übertragen"},
    {"AVRDatenfrTaste2bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 2 übertragen"},
    {"AVRDatenfrTaste3bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 3 übertragen"},
    {"AVRDatenfrTaste4bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 4 übertragen"},
    {"AVRDatenfrTaste5bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 5 übertragen"},
    {"AVRDatenfrTaste6bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 6 übertragen"},
    {"AVRDatenfrTaste7bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 7 übertragen"},
    {"AVRDatenfrTaste8bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 8 übertragen"},
    {"AVRDatenfrTaste9bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 9 übertragen"},
    {"AVRDatenfrTaste10bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 10 übertragen"},
    {"AVRDatenfrTaste11bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 11 übertragen"},
    {"AVRDatenfrTaste12bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 12 übertragen"},
    {"AVRDatenfrTaste13bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 13 übertragen"},
    {"AVRDatenfrTaste14bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 14 übertragen"},
    {"AVRDatenfrTaste15bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 15 übertragen"},
    {"AVRDatenfrTaste16bertragen", "MI_DataInFlash", I, "AVR-Daten für Taste 16 übertragen"},
    {"MenuItem4", "MI_DataInFlash", D, ""},
    {"Mi_LoadFileList", "MI_DataInFlash", I, "Dateiliste aus Vardo2 laden"},
    {"MI_DelProgFlash", "MI_DataInFlash", I, "Flash in Programmer loeschen"},
    {"MenuItem2", "", S, "Prog.Update"},
    {"MI_Vardo2Update", "MenuItem2", I, "VARDO  update"},
    {"N1", "MenuItem2", D, ""},
    {"MI_VardoTyp", "MenuItem2", S, "Vardo Typ einstellen"},
    {"MI_PgFileAnz4", "MI_VardoTyp", I, "Anz. Speicherplaetze  -->  4"},
    {"MI_PgFileAnz16", "MI_VardoTyp", I, "Anz. Speicherplaetze  -->  16"},
    {"Hilfe1", "", S, "Hilfe"},
    {"Kabelbelegung1", "Hilfe1", I, "Kabelbelegung"},
    {"MHlpSig", "Hilfe1", I, "Signature"},
    {"MI_CopyRightTrenner", "Hilfe1", D, ""},
    {"MI_Copyright", "Hilfe1", I, "Copyright"},
    {"DeutschEnglish1", "", I, "Deutsch/English"},
    {"MI_SonderFkt", "", S, "Sonderfunktionen"},
    {"MemoryDumpanzeigen1", "MI_SonderFkt", I, "Hauptspeicher anzeigen"},
    {"MenuItem1", "MI_SonderFkt", D, ""},
    {"MI_DateiHinzuFuegen", "MI_SonderFkt", I, "Datei in Puffer an/einfuegen"},
    {"MiDateiSpeichern", "MI_SonderFkt", I, "Puffer in Datei speichern"},
    {"MI_FaderPult", "", I, "Fader-Pult"},
};

}  // namespace

// The row order becomes the menu order that children() and the separator rule rely on. No handler
// is set yet, so offered() is false for every entry until commands are wired in.
MenuModel::MenuModel() {
  // This is room for the definition's rows only, so a later add() may move all entries to new
  // memory.
  entries_.reserve(std::size(kLayout));
  for (const LayoutRow& row : kLayout) {
    MenuEntry e;
    e.name = row.name;
    e.parent = row.parent;
    e.kind = row.kind;
    e.caption = row.caption;
    entries_.push_back(std::move(e));
  }
}

// A linear search that returns the first match, so names must be unique. The pointer leads into
// entries_ and must not be kept across add(), which can move the entries.
MenuEntry* MenuModel::find(std::string_view name) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const MenuEntry& e) { return e.name == name; });
  return it == entries_.end() ? nullptr : &*it;
}

const MenuEntry* MenuModel::find(std::string_view name) const {
  // The cast is sound because the other overload changes nothing and its result goes out as const
  // again.
  return const_cast<MenuModel*>(this)->find(name);
}

// The throw makes a misspelt name show up while the menu is being wired, where find() would return
// null.
MenuEntry& MenuModel::at(std::string_view name) {
  if (MenuEntry* e = find(name)) return *e;
  throw std::out_of_range("no menu entry " + std::string(name));
}

const MenuEntry& MenuModel::at(std::string_view name) const {
  return const_cast<MenuModel*>(this)->at(name);
}

// With neither `after` nor a parent, the entry goes to the end of the list. The same happens when
// `after` names no entry; it then still belongs to its parent and comes last there. The returned
// reference holds until the next add().
MenuEntry& MenuModel::add(MenuEntry entry, std::string_view after) {
  auto pos = entries_.end();
  if (!after.empty()) {
    pos = std::find_if(entries_.begin(), entries_.end(),
                       [&](const MenuEntry& e) { return e.name == after; });
    // insert() puts the entry before pos, so pos must go one past the match. The end iterator must
    // not be advanced.
    if (pos != entries_.end()) ++pos;
  } else if (!entry.parent.empty()) {
    // After the parent's last descendant, or after the parent itself when it has none.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Climbs from each entry through its parents, starting with the entry itself, so a parent
      // without children matches too. Later matches overwrite pos, which leaves the last
      // descendant: for "Datei1" in the fixed menu that is "Beenden1", and the new entry lands
      // before "MI_QuickProg". The climb ends only if no entry is its own ancestor.
      for (const MenuEntry* p = &*it; p; p = p->parent.empty() ? nullptr : find(p->parent)) {
        if (p->name == entry.parent) {
          pos = it + 1;
          break;
        }
      }
    }
  }
  return *entries_.insert(pos, std::move(entry));
}

void MenuModel::applyOwnCaptions(int32_t language) {
  if (language != 1 && language != 2) return;
  for (MenuEntry& e : entries_) {
    // An empty German caption marks an entry of the definition, whose caption must stay as it is.
    // An added entry needs both texts, or its caption becomes empty in English.
    if (!e.germanCaption.empty()) e.caption = language == 1 ? e.germanCaption : e.englishCaption;
  }
}

// Direct children only: "Datei1" gives "DateiTyp1" but not "MI_Binaer" below it. The pointers lead
// into entries_ and are invalid after add().
std::vector<const MenuEntry*> MenuModel::children(std::string_view parent) const {
  std::vector<const MenuEntry*> result;
  for (const MenuEntry& e : entries_) {
    if (e.parent == parent) result.push_back(&e);
  }
  return result;
}

// Looks at the entry and what lies below it, not at the submenus above, so an item in a hidden
// submenu can still give true. The enabled flag plays no part.
bool MenuModel::offered(const MenuEntry& entry) const {
  if (!entry.visible) return false;
  switch (entry.kind) {
    case MenuKind::Item: return static_cast<bool>(entry.handler);
    case MenuKind::Submenu:
      // Nested submenus are judged by their own content: a handler on "MI_Binaer" alone is enough
      // to offer "DateiTyp1" and, through it, "Datei1".
      for (const MenuEntry* child : children(entry.name)) {
        if (child->kind != MenuKind::Separator && offered(*child)) return true;
      }
      return false;
    case MenuKind::Separator: break;
  }
  // A separator: an offered item before it, and the next entry that shows after it is an item
  // (of a run of separators only the last one shows).
  const auto siblings = children(entry.parent);
  // The separator is found by its address, so the argument must be an entry of this model and not
  // a copy.
  auto self = std::find(siblings.begin(), siblings.end(), &entry);
  bool before = false;
  for (auto it = siblings.begin(); it != self && !before; ++it) {
    before = (*it)->kind != MenuKind::Separator && offered(**it);
  }
  if (!before) return false;
  for (auto it = self + 1; it != siblings.end(); ++it) {
    if ((*it)->kind == MenuKind::Separator) {
      // The later separator takes over. If "MI_SaveData" is not offered, "MI_FileSaveTrenner"
      // meets "N5" first and gives way, so one line shows instead of two. A hidden separator is
      // passed over.
      if ((*it)->visible) return false;
    } else if (offered(**it)) {
      return true;
    }
  }
  // Nothing offered follows, as with "MI_CopyRightTrenner" while "MI_Copyright" has no handler, so
  // no line is left at the end of the menu.
  return false;
}

}  // namespace vardo
