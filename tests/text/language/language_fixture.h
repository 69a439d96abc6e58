// Puts the process-wide interface language back after each test.
#pragma once

#include <gtest/gtest.h>
#include <QTranslator>

#include "text/language/ui_language.h"

// Saves the language id and translate flag of the one UILanguage instance before each test and
// writes them back afterwards, so tests can change them freely through use(). MarkingTranslator
// makes Qt's translation step visible by putting one chosen text in angle brackets.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        language = UILanguage::instance();
        savedId = language->languageId();
        savedTranslate = language->translate();
    }
    void TearDown() override {
        language->setLanguageId(savedId);
        language->setTranslate(savedTranslate);
    }
    void use(int id, bool translate = true) {
        language->setLanguageId(id);
        language->setTranslate(translate);
    }

    UILanguage* language = nullptr;
    int savedId = 0;
    bool savedTranslate = true;
};

// Answers for the "QObject" context only, counting every question it is asked.
class MarkingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        // Counted before the context check, so questions from other contexts count too.
        ++asked;
        if (QByteArray(context) != "QObject") return QString();
        if (QByteArray(source) == marked) return "<" + QString::fromUtf8(source) + ">";
        return QString();
    }
    // No file is loaded, so the base class would report itself empty and installTranslator() would
    // return false.
    bool isEmpty() const override { return false; }

    QByteArray marked;
    mutable int asked = 0;
};
