// Shared by the form tests: the one application object of the process, and a reader of a
// sender's outgoing connections as Qt's own object dump reports them.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

class QApplication;
class QObject;

// Created on first use, offscreen, and kept for the whole process.
QApplication* TestApplication();

// The receivers of the sender's signal with the given name (no argument list; overloads and
// default-argument forms count as one), each as "Class::slot(args)"; a functor connection is
// reported as "<functor>".
QStringList ReceiversOf(const QObject* sender, const QString& signalName);
// Every outgoing connection of the sender, each as "signal(args) -> Class::slot(args)"; the
// framework's private slots ("_q_...") are left out.
QStringList OutgoingConnections(const QObject* sender);

// Readable QString values in test failures.
void PrintTo(const QString& text, std::ostream* out);
