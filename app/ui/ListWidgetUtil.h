#pragma once

class QListWidget;

// Empties a list: each row's item widget is detached, disconnected, unparented and
// deleted, then the item itself; finally the list is cleared.
void clearListWidget(QListWidget *list);
