#pragma once

#include <QString>
#include <QStringView>

// Maidenhead locators: a field of two letters A-R, a square of two digits and, optionally, a
// subsquare of two letters A-X ("JN18" or "JN18eu"), in either letter case.
bool IsMaidenheadLocator(QStringView text);

// The locator in the form the log and the questions compare with: field in upper case, subsquare
// in lower case ("jn18EU" -> "JN18eu"); an empty text for anything that is not a locator.
QString CanonicalLocator(QStringView text);
