#include "PanelModel.h"

#include <algorithm>

namespace {

const PanelLine NoLine;
const PanelButton NoButton;

} // namespace

PanelModel::PanelModel(QObject *parent)
    : QObject(parent)
{
}

void PanelModel::setTitle(const QString &title)
{
    if (title == FTitle)
        return;
    FTitle = title;
    Q_EMIT titleChanged(title);
}

void PanelModel::setTitleShown(bool shown)
{
    if (shown == FTitleShown)
        return;
    FTitleShown = shown;
    Q_EMIT titleShownChanged(shown);
}

void PanelModel::setWindowTitle(const QString &title)
{
    if (title == FWindowTitle)
        return;
    FWindowTitle = title;
    Q_EMIT windowTitleChanged(title);
}

void PanelModel::setTitleFont(const PanelFont &font)
{
    if (font == FTitleFont)
        return;
    FTitleFont = font;
    Q_EMIT titleFontChanged(font);
}

void PanelModel::setLinesFont(const PanelFont &font)
{
    if (font == FLinesFont)
        return;
    FLinesFont = font;
    Q_EMIT linesFontChanged(font);
}

void PanelModel::setButtonFont(const PanelFont &font)
{
    if (font == FButtonFont)
        return;
    FButtonFont = font;
    Q_EMIT buttonFontChanged(font);
}

void PanelModel::setBackgroundColor(TColor color)
{
    if (color == FBackgroundColor)
        return;
    FBackgroundColor = color;
    Q_EMIT backgroundColorChanged(color);
}

void PanelModel::setButtonCount(int count)
{
    count = std::max(0, count);
    if (count == buttonCount())
        return;
    FButtons.resize(count);
    Q_EMIT buttonCountChanged(count);
}

const PanelButton &PanelModel::button(int index) const
{
    return index >= 0 && index < buttonCount() ? FButtons.at(index) : NoButton;
}

void PanelModel::setButton(int index, const PanelButton &button)
{
    if (index < 0 || index >= buttonCount() || FButtons.at(index) == button)
        return;
    FButtons[index] = button;
    Q_EMIT buttonChanged(index);
}

void PanelModel::setLineCount(int count)
{
    count = std::max(0, count);
    if (count == lineCount())
        return;
    FLines.resize(count);
    FIndex.invalidate();
    Q_EMIT lineCountChanged(count);
}

const PanelLine &PanelModel::line(int index) const
{
    return index >= 0 && index < lineCount() ? FLines.at(index) : NoLine;
}

PanelLine *PanelModel::at(int index)
{
    return index >= 0 && index < lineCount() ? &FLines[index] : nullptr;
}

template<class T>
void PanelModel::setPart(int index, T PanelLine::*member, const T &value, LinePart what)
{
    PanelLine *l = at(index);
    if (!l || l->*member == value)
        return;
    l->*member = value;
    if (what == LinePart::Caption || what == LinePart::Exists)
        FIndex.invalidate();
    Q_EMIT lineChanged(index, what);
}

void PanelModel::setLine(int index, const PanelLine &line)
{
    setPart(index, &PanelLine::Exists, line.Exists, LinePart::Exists);
    setPart(index, &PanelLine::Caption, line.Caption, LinePart::Caption);
    setPart(index, &PanelLine::Dimension, line.Dimension, LinePart::Dimension);
    setPart(index, &PanelLine::Format, line.Format, LinePart::Format);
    setPart(index, &PanelLine::Text, line.Text, LinePart::Text);
    setPart(index, &PanelLine::TagColor, line.TagColor, LinePart::TagColor);
}

void PanelModel::setCaption(int index, const QString &caption)
{
    setPart(index, &PanelLine::Caption, caption, LinePart::Caption);
}

void PanelModel::setDimension(int index, const QString &dimension)
{
    setPart(index, &PanelLine::Dimension, dimension, LinePart::Dimension);
}

void PanelModel::setFormat(int index, const QString &format)
{
    setPart(index, &PanelLine::Format, format, LinePart::Format);
}

void PanelModel::setText(int index, const QString &text)
{
    setPart(index, &PanelLine::Text, text, LinePart::Text);
}

void PanelModel::setTagColor(int index, TColor color)
{
    setPart(index, &PanelLine::TagColor, color, LinePart::TagColor);
}

void PanelModel::setExists(int index, bool exists)
{
    setPart(index, &PanelLine::Exists, exists, LinePart::Exists);
}

std::optional<int> PanelModel::findLine(const QString &caption) const
{
    return FIndex.find(caption, lineCount(), [this](int i) -> std::optional<QString> {
        const PanelLine &l = FLines.at(i);
        return l.Exists ? std::optional<QString>(l.Caption) : std::nullopt;
    });
}

void PanelModel::setSendSetValueOK(bool on)
{
    if (on == FSendSetValueOK)
        return;
    FSendSetValueOK = on;
    Q_EMIT optionsChanged();
}

void PanelModel::setSendUnknownCommand(bool on)
{
    if (on == FSendUnknownCommand)
        return;
    FSendUnknownCommand = on;
    Q_EMIT optionsChanged();
}

void PanelModel::setVersionLine(const QString &line)
{
    FVersionLine = line;
}

void PanelModel::setWindowVisible(bool visible)
{
    FWindowVisible = visible;
}

void PanelModel::requestShow(bool visible)
{
    Q_EMIT showRequested(visible);
}
