#pragma once

#include <QString>

// The hands and eyes of the end-to-end test inside the program: mouse clicks and keys on the
// widgets a user would use, and what the visible widgets show, as control commands
//   "ui <n> <verb>\t<locator>[\t<argument>]"
// answered in ROOT/ui-<pid> as "<n> ok <JSON>" or "<n> failed <reason>". GUI thread only.
//
// A locator names visible widgets by steps joined with ">", each step looked for among the
// visible widgets inside the previous step's (the first among all visible windows):
//   name     the object name          =text   the shown text, whole
//   @Class   a class or its subclass  ~text   the shown text, a part of it
// and a step ending in "[n]" keeps only its n-th widget (from 0) in tree order.
// Verbs: "click", "rclick", "dclick" (left, right, double, at the middle of the one widget
// found, delivered to what the window has there), "type" (keys of the argument's text), "key" (one key sequence such as "Return" or
// "Ctrl+A"), "choose" (a click on the entry of the argument's text in the one menu found),
// "text" (the one widget's shown text, a slider's value), "texts" (those of every widget found, in
// tree order), "count" (how many are found), "hits" (the highlighted runs of a text box's
// text, with their background colour) and "grab" (the window of the one widget found, or
// the main window for an empty locator, saved as ROOT/grabs/<argument>.png).
namespace ProbeUi {

// Sets the folder of the answers and grabs; before the first command.
void setRoot(const QString &root);
// Runs one command; false when it is none of ours.
bool follow(const QString &command);

} // namespace ProbeUi
