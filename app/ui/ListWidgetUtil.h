#pragma once

class QListWidget;

// Empties a list: each row's item widget is detached, disconnected and deleted, then the
// items are cleared.
void clearListWidget(QListWidget *list);
