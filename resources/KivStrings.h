#pragma once
// The program's texts and resource tables, registered with the window layer at start-up.
namespace kiv {

// Registers the string table (and, as they come, menus, accelerators and toolbars).
void RegisterKivResources();
// The program's own cursors (part of RegisterKivResources).
void RegisterKivCursors();
// The menus and icons of the dialogs (KivDialogResources.cpp).
void RegisterDialogResources();
// The piano roll's key pictures and the tone lane's cursor (KivPianoKeys.cpp).
void RegisterPianoRollResources();
// The strip of note symbols the note length picker and the palette show (KivNoteSymbols.cpp).
void RegisterNoteSymbols();
// The palette's strips of repeat marks and dynamic marks (KivPaletteSymbols.cpp).
void RegisterPaletteSymbols();
// The mixer's skin (KivMixerSkins.cpp).
void RegisterMixerSkins();

}  // namespace kiv
