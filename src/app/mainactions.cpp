/*
 * Holds the main window's action catalogue and the rules that enable or show each action.
 * mainActionTable builds, once, a static list of rows in menu order. Each row gives the
 * objectName, the caption, a "tool tip|status text" hint, an optional pointer to the
 * ShortcutSettings member holding its key, the rule that decides its state, and, for new-object
 * rows, a type code. findMainAction looks a row up by name, and actionState turns a row's rule
 * plus an ActionContext snapshot into enabled and visible flags. The macro helpers give the record
 * action's caption and hint for either recording state.
 */
#include "app/mainactions.h"

#include <cstring>

namespace {
using S = ShortcutSettings;
using R = ActionRule;
} // namespace

// The function-local static is built on the first call and lives until the program exits, so the
// references and pointers handed out here and by findMainAction stay valid. The language makes
// that first initialisation thread-safe.
const std::vector<MainActionInfo> &mainActionTable()
{
    // Rows fill the struct in member order. Rows that stop at the rule keep typeCode 0, and a
    // nullptr shortcut means the action has no shortcut setting. A caller reads a row's key from a
    // settings object with settings.*row.shortcut.
    static const std::vector<MainActionInfo> table = {
        // File
        {"actDBLogon", "データベース接続(&L)", "データベース接続|データベースに接続します。",
         nullptr, R::Always},
        {"actDBLogoff", "データベース切断(&D)",
         "データベース切断|現行データベースとの接続を切断します。", nullptr, R::Connection},
        {"actDBCommit", "コミット(&C)", "COMMIT|現在継続中のトランザクション操作を確定します。",
         &S::CommitKey, R::Connection},
        {"actDBRollback", "ロールバック(&R)",
         "ROLLBACK|現在継続中のトランザクション操作を取り消します。", &S::RollbackKey,
         R::Connection},
        {"actFileExit", "終了(&X)", "終了|Vexilo を終了します。", nullptr, R::Always},
        // Edit
        {"actEditUndo", "元に戻す(&U)", "元に戻す|直前の操作を元に戻します。", &S::UndoKey,
         R::Always},
        {"actEditRedo", "やり直し(&R)", "やり直し|元に戻した操作をやり直します。", &S::RedoKey,
         R::Always},
        {"actEditCut", "切り取り(&T)", "切り取り|選択範囲を切り取ってクリップボードに移動します。",
         &S::CutKey, R::Always},
        {"actEditCopy", "コピー(&C)", "コピー|選択範囲をコピーしてクリップボードに保存します。",
         &S::CopyKey, R::Always},
        {"actEditPaste", "貼り付け(&P)", "貼り付け|クリップボードの内容を挿入します。",
         &S::PasteKey, R::ClipboardText},
        {"actEditDelete", "削除(&D)", "削除|選択範囲を削除します。", &S::DeleteKey, R::Always},
        {"actEditSelectAll", "すべて選択(&L)", "すべて選択|すべてを選択します。", &S::SelectAllKey,
         R::Always},
        {"actEditFind", "検索(&F)", "検索|文字列を検索します。", &S::FindKey, R::EditorFocused},
        {"actEditFindNext", "次を検索(&S)", "次を検索|次の文字列を検索します。", &S::FindNextKey,
         R::EditorFocused},
        {"actEditFindPrev", "前を検索(&P)", "前を検索|前の文字列を検索します。", &S::FindPrevKey,
         R::EditorFocused},
        {"actEditReplace", "置換(&E)...", "置換|文字列を置換します。", &S::ReplaceKey,
         R::EditorFocused},
        {"actEditUpperCase", "大文字に変更", "大文字に変更|選択範囲を大文字に変換します。",
         &S::UpperCaseKey, R::EditorSelection},
        {"actEditLowerCase", "小文字に変更", "小文字に変更|選択範囲を小文字に変換します。",
         &S::LowerCaseKey, R::EditorSelection},
        {"actEditIndentF", "インデント", "インデント|選択行を右にずらします。", &S::IndentFKey,
         R::EditorSelection},
        {"actEditIndentR", "逆インデント", "逆インデント|選択行を左にずらします。", &S::IndentRKey,
         R::EditorSelection},
        {"actEditMacroSave", "マクロ記録開始",
         "マクロ記録開始|キーボードマクロの記録を開始します。", &S::MacroSaveKey, R::EditorFocused},
        {"actEditMacroExec", "マクロ実行", "マクロ実行|記録したキーボードマクロを実行します。",
         &S::MacroExecKey, R::MacroReady},
        {"actEditOpen", "定義情報", "定義情報|選択中の名前のオブジェクトの定義情報を開きます。",
         nullptr, R::EditorSelection},
        // View
        {"actViewSQL", "SQL実行(&S)", "SQL実行|SQL実行画面を開きます。", &S::SQLKey, R::Connection},
        {"actViewScript", "スクリプト実行", "スクリプト実行|スクリプト実行画面を開きます。",
         &S::ScriptKey, R::Connection},
        {"actViewField", "表・列", "表・列|表・列の一覧画面を開きます。", &S::FieldKey,
         R::Connection},
        {"actViewTemplate", "SQLテンプレート", "SQLテンプレート|SQLテンプレート画面を開きます。",
         &S::TemplateKey, R::Connection},
        {"actViewReload", "最新の情報に更新(&R)",
         "最新の情報に更新|アクティブな画面の情報を最新の状態に更新します。", &S::ReloadKey,
         R::Connection},
        // Admin
        {"actAdminUser", "ユーザー情報(&U)", "ユーザー情報|ユーザー情報画面を開きます。",
         &S::UserKey, R::Current},
        {"actAdminStorage", "表領域情報(&T)", "表領域情報|表領域情報画面を開きます。",
         &S::StorageKey, R::Current},
        {"actAdminSession", "セッション情報(&S)", "セッション情報|セッション情報画面を開きます。",
         &S::SessionKey, R::Current},
        {"actAdminLock", "ロック情報(&L)", "ロック情報|ロック情報画面を開きます。", &S::LockKey,
         R::Current},
        {"actAdminJob", "ジョブ情報(&J)", "ジョブ情報|ジョブ情報画面を開きます。", nullptr,
         R::CurrentShown},
        {"actAdminDatabase", "データベース情報(&D)",
         "データベース情報|データベース情報画面を開きます。", &S::DatabaseKey, R::Current},
        {"actAdminExport", "エクスポート(&P)", "エクスポート|エクスポート画面を開きます。", nullptr,
         R::Current},
        {"actAdminImport", "インポート(&I)", "インポート|インポート画面を開きます。", nullptr,
         R::Current},
        {"actAdminLoad", "ロード(&O)", "ロード|ロード画面を開きます。", nullptr, R::Current},
        // Tool
        {"actViewComp", "オブジェクト比較(&C)", "オブジェクト比較|オブジェクト比較画面を開きます。",
         nullptr, R::Connection},
        {"actToolCommandSetup", "ユーザー定義コマンドの登録(&M)",
         "ユーザー定義コマンドの登録|ユーザー定義コマンドを登録します。", nullptr, R::Always},
        {"actToolReportSetup", "レポート定義の登録(&R)",
         "レポート定義の登録|レポート定義を登録します。", nullptr, R::Always},
        {"actToolOption", "オプション(&P)...", "オプション|オプションを設定します。", &S::OptionKey,
         R::Always},
        {"actToolEditorOption", "エディタオプション(&E)...",
         "エディタオプション|エディタの表示と動作を設定します。", nullptr, R::Always},
        // Window
        {"actWindowCascade", "重ねて表示(&C)", "重ねて表示|ウィンドウを重ねて表示します。", nullptr,
         R::Always},
        {"actWindowTileH", "上下に並べて表示(&H)",
         "上下に並べて表示|ウィンドウを上下に並べて表示します。", nullptr, R::Always},
        {"actWindowTileV", "左右に並べて表示(&V)",
         "左右に並べて表示|ウィンドウを左右に並べて表示します。", nullptr, R::Always},
        {"actWindowMinimizeAll", "全てを最小化(&M)",
         "全てを最小化|全てのウィンドウを最小化します。", nullptr, R::Always},
        {"actWindowArrange", "アイコンの整列(&A)",
         "アイコンの整列|最小化したウィンドウを整列します。", nullptr, R::Always},
        {"actWindowClose", "閉じる(&L)", "閉じる|アクティブなウィンドウを閉じます。", nullptr,
         R::Always},
        // Help
        {"actHelpContents", "目次(&C)", "目次|ヘルプの目次を表示します。", nullptr, R::Always},
        {"actHelpSearch", "トピックの検索(&S)...", "トピックの検索|ヘルプのトピックを検索します。",
         nullptr, R::Always},
        {"actHelpHomePage", "Vexilo ホームページ",
         "Vexilo ホームページ|Vexilo のホームページを開きます。", nullptr, R::Always},
        {"actHelpAbout", "バージョン情報(&A)...", "バージョン情報|バージョン情報を表示します。",
         nullptr, R::Always},
        // New objects, in type-code order 45 to 65.
        {"actNewTable", "テーブル", "新規テーブル|新規にテーブルを作成します。", nullptr,
         R::Connection, 45},
        {"actNewIndex", "インデックス", "新規インデックス|新規にインデックスを作成します。",
         nullptr, R::Connection, 46},
        {"actNewView", "ビュー", "新規ビュー|新規にビューを作成します。", nullptr, R::Connection,
         47},
        {"actNewJavaSource", "JAVAソース", "新規JAVAソース|新規にJAVAソースを作成します。", nullptr,
         R::Version80100, 48},
        {"actNewJavaClass", "JAVAクラス", "新規JAVAクラス|新規にJAVAクラスを作成します。", nullptr,
         R::Version80100, 49},
        {"actNewJavaResource", "JAVAリソース", "新規JAVAリソース|新規にJAVAリソースを作成します。",
         nullptr, R::Version80100, 50},
        {"actNewProcedure", "プロシージャ", "新規プロシージャ|新規にプロシージャを作成します。",
         nullptr, R::Connection, 51},
        {"actNewFunction", "ファンクション",
         "新規ファンクション|新規にファンクションを作成します。", nullptr, R::Connection, 52},
        {"actNewPackage", "パッケージ", "新規パッケージ|新規にパッケージを作成します。", nullptr,
         R::Connection, 53},
        {"actNewPackageBody", "パッケージボディ",
         "新規パッケージボディ|新規にパッケージボディを作成します。", nullptr, R::Connection, 54},
        {"actNewType", "タイプ", "新規タイプ|新規にタイプを作成します。", nullptr, R::Version80000,
         55},
        {"actNewTypeBody", "タイプボディ", "新規タイプボディ|新規にタイプボディを作成します。",
         nullptr, R::Version80000, 56},
        {"actNewTrigger", "トリガー", "新規トリガー|新規にトリガーを作成します。", nullptr,
         R::Connection, 57},
        {"actNewSequence", "シーケンス", "新規シーケンス|新規にシーケンスを作成します。", nullptr,
         R::Connection, 58},
        {"actNewCluster", "クラスタ", "新規クラスタ|新規にクラスタを作成します。", nullptr,
         R::Connection, 59},
        {"actNewSynonym", "シノニム", "新規シノニム|新規にシノニムを作成します。", nullptr,
         R::Connection, 60},
        {"actNewSnapshot", "スナップショット",
         "新規スナップショット|新規にスナップショットを作成します。", nullptr, R::Connection, 61},
        {"actNewSnapshotLog", "スナップショットログ",
         "新規スナップショットログ|新規にスナップショットログを作成します。", nullptr,
         R::Connection, 62},
        {"actNewRefreshGroup", "リフレッシュグループ",
         "新規リフレッシュグループ|新規にリフレッシュグループを作成します。", nullptr,
         R::Connection, 63},
        {"actNewDBLink", "データベースリンク",
         "新規データベースリンク|新規にデータベースリンクを作成します。", nullptr, R::Connection,
         64},
        {"actNewLibrary", "ライブラリ", "新規ライブラリ|新規にライブラリを作成します。", nullptr,
         R::Version80000, 65},
    };
    return table;
}

// A linear scan with strcmp, so the match is exact and case-sensitive. The first row with that
// name wins, and an unknown name returns nullptr. The returned pointer points into the static
// table.
const MainActionInfo *findMainAction(const char *name)
{
    for (const MainActionInfo &info : mainActionTable())
        if (std::strcmp(info.name, name) == 0)
            return &info;
    return nullptr;
}

// A bare {} return takes ActionState's defaults, enabled and visible. Every rule except
// CurrentShown keeps the action visible. CurrentShown ties visibility to the current connection as
// well, so that action disappears instead of being greyed out.
ActionState actionState(ActionRule rule, const ActionContext &c)
{
    switch (rule) {
    case R::Always:
        return {};
    case R::Connection:
        return {c.anyConnection, true};
    case R::Current:
        return {c.currentConnection, true};
    case R::CurrentShown:
        return {c.currentConnection, c.currentConnection};
    // The version is consulted only when there is a current connection: with connections open but
    // none current, the action is enabled whatever serverVersion holds. Example: a current
    // connection with serverVersion 80000 enables Version80000 rows but not Version80100 rows;
    // 80100 enables both; 0 enables neither.
    case R::Version80000:
        return {c.anyConnection && (!c.currentConnection || c.serverVersion >= 80000), true};
    case R::Version80100:
        return {c.anyConnection && (!c.currentConnection || c.serverVersion >= 80100), true};
    // The editor rules build on one another: the selection and macro rules also need
    // editorFocused, so editorSelection or macroRecorded without the focus enables nothing.
    case R::EditorFocused:
        return {c.editorFocused, true};
    case R::EditorSelection:
        return {c.editorFocused && c.editorSelection, true};
    case R::MacroReady:
        return {c.editorFocused && c.macroRecorded, true};
    case R::ClipboardText:
        return {c.clipboardText, true};
    }
    // Every case returns, so this line is reached only by a value outside the listed enumerators,
    // which then gets enabled and visible.
    return {};
}

// The not-recording caption and hint match the actEditMacroSave row of the table, so ending a
// recording restores the action's initial texts.
const char *macroSaveCaption(bool recording)
{
    return recording ? "マクロ記録終了" : "マクロ記録開始";
}

// The hint has the same "tool tip|status text" shape as the table's hints and is split the same
// way.
const char *macroSaveHint(bool recording)
{
    return recording ? "マクロ記録終了|キーボードマクロの記録を終了します。"
                     : "マクロ記録開始|キーボードマクロの記録を開始します。";
}
