# Precompiled headers, each built once and reused by every target of its kind.
set(_nerbo_pch_dir "${CMAKE_CURRENT_LIST_DIR}/pch")

set(NERBO_QT_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList>
  <QtCore/QVector> <QtCore/QMap> <QtCore/QHash> <QtCore/QVariant> <QtCore/QDebug>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonValue>
  <QtCore/QDateTime> <QtCore/QMutex> <QtCore/QThread> <QtCore/QTimer> <QtCore/QFile>
  <QtCore/QDir> <QtCore/QPointer> <QtCore/QSharedPointer>
  <memory> <vector> <functional> <atomic> <algorithm>)

add_library(nerbo_pch_qt OBJECT "${_nerbo_pch_dir}/pch.cpp")
# Only QtCore: GCC refuses a PCH built with a Qt module define its user lacks.
target_link_libraries(nerbo_pch_qt PRIVATE Qt5::Core)
target_compile_options(nerbo_pch_qt PRIVATE -Wall -Wextra)
target_precompile_headers(nerbo_pch_qt PRIVATE ${NERBO_QT_PCH_HEADERS})

add_library(nerbo_pch_test OBJECT "${_nerbo_pch_dir}/pch.cpp")
# The same Qt modules as the test kit, which every test links.
target_link_libraries(nerbo_pch_test PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Sql Qt5::Concurrent Qt5::Test)
target_compile_options(nerbo_pch_test PRIVATE -Wall -Wextra)
target_precompile_headers(nerbo_pch_test PRIVATE ${NERBO_QT_PCH_HEADERS} <QtTest/QtTest> <QtTest/QSignalSpy>)
