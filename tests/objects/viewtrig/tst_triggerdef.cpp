// The trigger script generator and the trigger's error list, over triggers read from
// the stand-in's dictionary: each generated script compiles back to the same trigger.
#include "connection.h"
#include "core/dbconnection.h"
#include "ddl/triggerdef.h"
#include "standin.h"
#include "viewtrigkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TriggerDefTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott = testkit::openConnection();

    // Loads the SCOTT trigger of that name into a default-constructed definition; a failed load is
    // recorded as a non-fatal failure labelled with the name, and whatever d holds is still
    // returned, so the calling test carries on.
    TvxTriggerDef read(const QString &name)
    {
        TvxTriggerDef d;
        EXPECT_TRUE(TvxTrigger::load(*scott, "SCOTT", name, d)) << name.toStdString();
        return d;
    }
};

// Each case makes a trigger with plain SQL, reads it back from the dictionary, and checks the
// generated script line by line and its offset. It then runs that script and checks that reloading
// gives an equal definition that compiles without errors.
TEST_F(TriggerDefTest, LoadedTriggersGiveTheirScriptsAndCompileBackUnchanged)
{
    // Only the V_IO case needs this view, because INSTEAD OF triggers are defined on views.
    scott->ExecStatement("CREATE VIEW EMPV AS SELECT EMPNO, ENAME, SAL FROM EMP");
    // offset is the value GetTriggerScript returns: the number of header lines it writes before
    // the body. In T_UPD the header is CREATE, timing, ON, REFERENCING and FOR EACH ROW, which is
    // 5 lines, so "BEGIN" sits at index 5.
    struct Case
    {
        const char *name;
        const char *create;
        QStringList script;
        int offset;
    };
    // The dictionary gives the UPDATE OF list without a space ("SAL,COMM"). REFERENCING always
    // names both images, filling in the default OLD or NEW for the one the CREATE left out; T_WHEN
    // renames only OLD, so it gets "NEW AS NEW".
    const Case cases[] = {
        {"T_UPD",
         "CREATE TRIGGER T_UPD BEFORE UPDATE OF SAL, COMM ON EMP FOR EACH ROW\n"
         "BEGIN\n  :NEW.SAL := :NEW.SAL + 0;\nEND;",
         {"CREATE OR REPLACE TRIGGER SCOTT.T_UPD", "BEFORE UPDATE OF SAL,COMM", "ON SCOTT.EMP",
          "REFERENCING OLD AS OLD NEW AS NEW", "FOR EACH ROW ", "BEGIN",
          "  :NEW.SAL := :NEW.SAL + 0;", "END;", "/"},
         5},
        {"T_WHEN",
         "CREATE TRIGGER T_WHEN AFTER INSERT OR DELETE OR UPDATE ON EMP REFERENCING OLD AS O "
         "FOR EACH ROW WHEN (O.SAL > 1000) BEGIN NULL; END;",
         {"CREATE OR REPLACE TRIGGER SCOTT.T_WHEN", "AFTER INSERT OR DELETE OR UPDATE ",
          "ON SCOTT.EMP", "REFERENCING OLD AS O NEW AS NEW", "FOR EACH ROW WHEN (O.SAL > 1000)",
          "BEGIN NULL; END;", "/"},
         5},
        {"V_IO",
         "CREATE TRIGGER V_IO INSTEAD OF DELETE OR UPDATE ON EMPV REFERENCING NEW AS N FOR EACH "
         "ROW\nBEGIN\n  UPDATE EMP SET SAL = :N.SAL WHERE EMPNO = :OLD.EMPNO;\nEND;",
         // The dictionary has no EACH ROW for INSTEAD OF triggers, which are row
         // triggers without saying so.
         {"CREATE OR REPLACE TRIGGER SCOTT.V_IO", "INSTEAD OF DELETE OR UPDATE ", "ON SCOTT.EMPV",
          "REFERENCING OLD AS OLD NEW AS N", "BEGIN",
          "  UPDATE EMP SET SAL = :N.SAL WHERE EMPNO = :OLD.EMPNO;", "END;", "/"},
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scott->ExecStatement(c.create);
        const TvxTriggerDef loaded = read(c.name);
        QStringList lines;
        // isNew false makes the script open with CREATE OR REPLACE. The first prefix goes before
        // the trigger name and the second before the table name.
        EXPECT_EQ(TvxTrigger::GetTriggerScript(loaded, false, "SCOTT.", "SCOTT.", lines), c.offset);
        EXPECT_EQ(lines, c.script);
        // Running the script replaces the trigger in place, so the reload below tests the round
        // trip through the generated text.
        scott->ExecScript(lines, false);
        EXPECT_EQ(read(c.name), loaded);
        // An empty error list shows that the regenerated source compiled cleanly.
        EXPECT_TRUE(TvxTrigger::readErrors(*scott, "SCOTT", c.name).isEmpty());
    }
}

TEST_F(TriggerDefTest, ScriptsOfEditedDefinitions)
{
    struct Case
    {
        const char *what;
        TvxTriggerDef def;
        bool isNew;
        QStringList script;
        int offset;
    };
    // A statement trigger with no rowTrigger and no REFERENCING names gets neither a REFERENCING
    // line nor a FOR EACH ROW line, so its offset is 3. Its CRLF body is split into lines, and its
    // trailing "/" is not written a second time.
    TvxTriggerDef statement;
    statement.name = "T_STMT";
    statement.tableName = "DEPT";
    statement.timing = TvxTriggerTiming::After;
    statement.onDelete = true;
    statement.body = "BEGIN\r\n  NULL;\r\nEND;\r\n/\r\n";
    // timing is left unset and comes out as BEFORE. newName NEU gives "NEW AS NEU" next to the
    // default "OLD AS OLD", and the empty body leaves only the closing "/" after the 5 header
    // lines.
    TvxTriggerDef picked;
    picked.name = "T_PICK";
    picked.tableName = "EMP";
    picked.onInsert = picked.onUpdate = picked.rowTrigger = true;
    picked.updateColumns = TvxTrigger::joinPickedColumns({"SAL", "COMM"});
    picked.newName = "NEU";
    picked.whenClause = "NEU.SAL > 0";
    TvxTriggerDef empty = statement;
    empty.body.clear();
    // isNew true drops OR REPLACE. With "HR." as the trigger prefix and "SCOTT." as the table
    // prefix, the two objects get different owners in one script.
    const Case cases[] = {
        {"a statement trigger without names, its body ending in /",
         statement,
         true,
         {"CREATE TRIGGER HR.T_STMT", "AFTER DELETE ", "ON SCOTT.DEPT", "BEGIN", "  NULL;", "END;",
          "/"},
         3},
        {"columns picked for UPDATE, a new name and WHEN",
         picked,
         false,
         {"CREATE OR REPLACE TRIGGER HR.T_PICK", "BEFORE INSERT OR UPDATE OF SAL, COMM",
          "ON SCOTT.EMP", "REFERENCING OLD AS OLD NEW AS NEU", "FOR EACH ROW WHEN (NEU.SAL > 0)",
          "/"},
         5},
        {"an empty body",
         empty,
         true,
         {"CREATE TRIGGER HR.T_STMT", "AFTER DELETE ", "ON SCOTT.DEPT", "/"},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts non-empty to show that the call appends. The offset counts from the
        // first appended line: BEGIN sits at index 4 of lines but the expected offset is 3.
        QStringList lines{"-- kept"};
        EXPECT_EQ(TvxTrigger::GetTriggerScript(c.def, c.isNew, "HR.", "SCOTT.", lines), c.offset);
        EXPECT_EQ(lines, QStringList{"-- kept"} + c.script);
    }
}

TEST_F(TriggerDefTest, ColumnBoxSplitsAndPicksQuote)
{
    // splitColumns trims each entry, drops empty ones and strips double quotes. joinPickedColumns
    // quotes the mixed-case Comm but not SAL, and joins with ", ".
    EXPECT_EQ(TvxTrigger::splitColumns(" SAL,\"Comm\" , ,EMPNO"),
              (QStringList{"SAL", "Comm", "EMPNO"}));
    EXPECT_EQ(TvxTrigger::joinPickedColumns({"SAL", "Comm"}), "SAL, \"Comm\"");
}

// The error list holds the trigger's own errors only: a procedure of the same name with
// errors leaves a good trigger with an empty list.
TEST_F(TriggerDefTest, ErrorListKeepsToTheTrigger)
{
    // A procedure with the same name as the trigger, and with a compile error, so that the error
    // view holds rows for T_ERR that are not the trigger's.
    scott->ExecStatement("CREATE PROCEDURE T_ERR IS BEGIN y := 1; END;");
    scott->ExecStatement("CREATE TRIGGER T_ERR BEFORE INSERT ON DEPT BEGIN NULL; END;");
    // Confirming that the procedure is INVALID makes the empty list below mean the errors were
    // filtered by object type, and not that none existed.
    ASSERT_EQ(scott->queryRows("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'T_ERR' "
                               "AND OBJECT_TYPE = 'PROCEDURE'",
                               {}),
              QList<QStringList>{{"INVALID"}});
    EXPECT_EQ(TvxTrigger::readErrors(*scott, "SCOTT", "T_ERR"), QStringList{});

    scott->ExecStatement("CREATE OR REPLACE TRIGGER T_ERR BEFORE INSERT ON DEPT\nDECLARE\n"
                         "  n NUMBER;\nBEGIN\n  n := z;\n  q := 2;\nEND;");
    EXPECT_EQ(TvxTrigger::readErrors(*scott, "SCOTT", "T_ERR"),
              QStringList{"4,8:PLS-00201: identifier 'Z' must be declared"});
}

// errorPlace turns an item's one-based "line,column" into a zero-based place shifted down by the
// header offset. For "3,5" with offset 5, line is 3-1+5=7 and column 5-1=4. A line past lineCount
// is clamped to the last line with column 0, and 0,0 stays at 0,0.
TEST_F(TriggerDefTest, ErrorPlaces)
{
    struct Case
    {
        const char *item;
        int offset, lineCount;
        bool ok;
        int line, column;
    };
    const Case cases[] = {
        {"3,5:PLS-00201: x", 5, 20, true, 7, 4},
        {"1,1:PLS-00103: Encountered \"A,B\": x", 0, 3, true, 0, 0},
        {"0,0:x", 0, 3, true, 0, 0},
        {"40,9:x", 5, 12, true, 11, 0}, // beyond the text: the last line, column 0
        {"12,9:x", 0, 12, true, 11, 8},
        {"no place", 5, 10, false, 0, 0},
        {"a,b:x", 5, 10, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        TvxTrigger::TvxTextPlace place;
        // Only the leading "line,column:" is parsed, so the comma inside "A,B" in the message text
        // does not matter. Items without a numeric prefix return false and leave place unchecked.
        ASSERT_EQ(TvxTrigger::errorPlace(c.item, c.offset, c.lineCount, place), c.ok);
        if (c.ok) {
            EXPECT_EQ(place.line, c.line);
            EXPECT_EQ(place.column, c.column);
        }
    }
}

} // namespace
