#pragma once

#include <QJsonArray>
#include <QString>

// Writes a sample content folder for the publisher: a dozen Korean programmes over the browse
// page's genres with dated episodes and synopses, banners rendered with their titles, and
// (with videos) a few short H.264/AAC episodes made with ffmpeg.
namespace SampleContent {

// The name a release group would give an episode's file, without extension: the title without
// spaces, the episode tag, the broadcast date as six digits and the quality, for example
// "런닝맨.E687.261213.720p-ZEBO" for episode "687" of "런닝맨" on the date key "2026.12.13".
QString releaseName(const QString& title, const QString& episode, const QString& dateKey, const QString& quality);

// seconds: length of each generated video; 0 generates no video.
bool generate(const QString& dir, int seconds, QString* error = nullptr);

// A synthetic content folder of n programmes for measuring the catalogue at scale: Korean
// titles, channels, dates, ratings and genres, 50 weekly episodes per programme, each with a
// synopsis and a hash entry (no media behind them), and a small generated banner per programme.
// The same n always gives the same catalogue.
bool generateSynthetic(const QString& dir, int n, QString* error = nullptr);

// The catalogue description of a content folder (an empty array when it cannot be read), and
// writing it back.
QJsonArray readCatalogue(const QString& dir);
bool writeCatalogue(const QString& dir, const QJsonArray& catalogue);

} // namespace SampleContent
