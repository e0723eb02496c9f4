#pragma once
// Writing back what a section holds that this version does not know, so a newer
// version's settings survive a save.

#include <QString>

#include <functional>

class TArx;

// The section root of the file's root, made of its own keys and of one
// subsection per item ("Line3", "Button2"). Copies into store what previous's
// section holds and store lacks: root keys knownRootKey refuses, subsections
// isItem refuses whole, and the keys of item subsections knownItemKey refuses.
// What this version writes itself stays as store has it; the section is added to
// store only when something is copied into it.
void KeepUnknownInSection(TArx &store, const TArx &previous, const QString &root,
                          const std::function<bool(const QString &name)> &isItem,
                          const std::function<bool(const QString &key)> &knownRootKey,
                          const std::function<bool(const QString &key)> &knownItemKey);
