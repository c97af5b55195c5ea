// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main menu as data: every entry of the window definition in menu order, with caption,
// visibility, enabled state and (for items) the handler. An item whose command does not exist yet
// has no handler and is not offered; the window that brings the command sets the handler, and the
// entry appears where the menu definition puts it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vardo {

enum class MenuKind { Submenu, Item, Separator };

struct MenuEntry {
  std::string name;    // control name, e.g. "MI_Datei_Oeffnen"
  std::string parent;  // control name of the submenu holding it; empty on the menu bar
  MenuKind kind = MenuKind::Item;
  std::string caption;
  bool visible = true;
  bool enabled = true;
  std::function<void()> handler;  // items only
  std::string shortcut;           // portable key text ("Ctrl+O", "F5"), empty for none
  // An entry the window definition does not have brings its own captions for both languages
  // (empty: the entry is one of the definition's).
  std::string germanCaption;
  std::string englishCaption;
};

class MenuModel {
 public:
  // The whole menu of the window definition with its definition captions, no handlers.
  MenuModel();

  // The entry of that control name; throws std::out_of_range for a name the menu does not have
  // (a programming fault).
  MenuEntry& at(std::string_view name);
  const MenuEntry& at(std::string_view name) const;
  MenuEntry* find(std::string_view name);
  const MenuEntry* find(std::string_view name) const;

  // Adds an entry that the window definition does not have, after the entry `after` (or at the
  // end of its parent when `after` is empty).
  MenuEntry& add(MenuEntry entry, std::string_view after = {});

  // The own captions of the added entries for language 1 or 2 (SETLANGUAGE); nothing for others.
  void applyOwnCaptions(int32_t language);

  const std::vector<MenuEntry>& entries() const { return entries_; }
  // Entries whose parent is `parent`, in menu order ("" = the menu bar).
  std::vector<const MenuEntry*> children(std::string_view parent) const;

  // What a person sees: an item when it is visible and has a handler; a submenu when it is visible
  // and offers at least one item; a separator when it is visible and offered items stand on both
  // sides of it (a separator never dangles at either end or doubles up).
  bool offered(const MenuEntry& entry) const;

 private:
  std::vector<MenuEntry> entries_;
};

}  // namespace vardo
