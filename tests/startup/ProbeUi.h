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
// Verbs:
//   "click", "rclick", "dclick"  left, right or double click at the middle of the one widget
//                                found, delivered to what the window has at that point
//   "type"                       keys of the argument's text;  "key"  one key sequence such
//                                as "Return" or "Ctrl+A"
//   "choose"                     a click on the entry of the argument's text in the one menu
//   "text", "texts", "count"     the one widget's shown text (a slider's value), those of
//                                every widget found in tree order, how many are found
//   "hits"                       the runs of a text box's text with a background of their
//                                own, with its colour
//   "grab"                       the window of the one widget found (the main window for an
//                                empty locator), saved as ROOT/grabs/<argument>.png
// Clicks and keys are made after the answer, from the event loop: one that opens a dialog
// with an event loop of its own leaves the commands that follow to be taken meanwhile.
namespace ProbeUi {

// Sets the folder of the answers and grabs; before the first command.
void setRoot(const QString &root);
// Runs one command; false when it is none of ours.
bool follow(const QString &command);

} // namespace ProbeUi
