#include "app/editorprops.h"

#include "core/settings.h"

namespace {

// One table for both directions, so that a field is never forgotten in one of them.
template <typename F> void forEachField(TvxEditorProperties &p, EditorSettings &s, F f)
{
    f(p.fontName, s.FontName);
    f(p.fontSize, s.FontSize);
    f(p.fontColor, s.FontColor);
    f(p.color, s.Color);
    f(p.autoIndent, s.AutoIndent);
    f(p.backSpaceUnIndent, s.BackSpaceUnIndent);
    f(p.freeCaret, s.FreeCaret);
    f(p.inTab, s.InTab);
    f(p.nextLine, s.NextLine);
    f(p.tabIndent, s.TabIndent);
    f(p.softTab, s.SoftTab);
    f(p.tabSize, s.TabSize);
    f(p.selMove, s.SelMove);
    f(p.showRecNo, s.ShowRecNo);
    f(p.showRuler, s.ShowRuler);
    f(p.rulerSize, s.RulerSize);
    f(p.eofColor, s.EOFColor);
    f(p.crColor, s.CRColor);
    f(p.ulColor, s.ULColor);
    f(p.commentColor, s.CommentColor);
    f(p.commentBkColor, s.CommentBkColor);
    f(p.constColor, s.ConstColor);
    f(p.constBkColor, s.ConstBkColor);
    f(p.reserveColor, s.ReserveColor);
    f(p.reserveBkColor, s.ReserveBkColor);
}

} // namespace

TvxEditorProperties editorPropertiesFromSettings(const Settings &settings)
{
    TvxEditorProperties properties;
    EditorSettings editor = settings.Editor;
    forEachField(properties, editor, [](auto &prop, auto &setting) { prop = setting; });
    if (!settings.Reserve.isEmpty())
        properties.reservedWords = settings.Reserve;
    return properties;
}

void storeEditorProperties(const TvxEditorProperties &properties, Settings &settings)
{
    TvxEditorProperties copy = properties;
    forEachField(copy, settings.Editor, [](auto &prop, auto &setting) { setting = prop; });
    settings.Reserve = properties.reservedWords;
    sortReservedWords(settings.Reserve);
}
