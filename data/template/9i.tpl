%%%問い合わせ
【 SELECT 文 】
SELECT [ DISTINCT ] <列リスト>
  FROM <表参照>
 [ WHERE <条件> ]
 [ GROUP BY ［列］, ... [ HAVING <条件> ] ]
 [ ORDER BY <並び順> ]
 [ FOR UPDATE [ OF ［列］, ... ] [ NOWAIT ] ]
【 列リスト 】
  *
| ［表または別名］.*
| ［式］ [ [ AS ] ［列の別名］ ], ...
【 表参照 】
  [ ［スキーマ］. ]［表またはビュー］[ @［データベース・リンク］ ] [ ［表の別名］ ], ...
| ( <SELECT 文> ) [ ［表の別名］ ]
【 条件 】
  ［式］ ［比較演算子］ ［式］
| ［式］ [ NOT ] BETWEEN ［式］ AND ［式］
| ［式］ [ NOT ] IN ( ［式］, ... | <SELECT 文> )
| ［式］ [ NOT ] LIKE ［パターン］ [ ESCAPE ［文字］ ]
| ［式］ IS [ NOT ] NULL
| [ NOT ] EXISTS ( <SELECT 文> )
| ［条件］ { AND | OR } ［条件］
-- 比較演算子: =  <>  !=  ^=  >  >=  <  <=
【 並び順 】
  { ［式］ | ［列の位置］ | ［列の別名］ } [ ASC | DESC ], ...
【 外部結合 】
-- 行が無くても残したい側の反対側の列に (+) を付けます
SELECT D.DNAME, E.ENAME
  FROM DEPT D, EMP E
 WHERE E.DEPTNO(+) = D.DEPTNO;
【 階層問い合わせ 】
SELECT LEVEL, ［列］, ...
  FROM ［表］
 START WITH ［親の条件］
 CONNECT BY PRIOR ［親キー］ = ［子キー］;
【 集合演算 】
<SELECT 文>
{ UNION | UNION ALL | INTERSECT | MINUS }
<SELECT 文>
【 WITH 句 】
-- 副問い合わせに名前を付けて何度も参照できます
WITH ［名前］ AS ( <SELECT 文> )
SELECT ［列］, ... FROM ［名前］ ...;
【 ANSI 結合 】
SELECT ［列］, ...
  FROM ［表1］ { INNER | LEFT OUTER | RIGHT OUTER | FULL OUTER } JOIN ［表2］
    ON ［表1］.［列］ = ［表2］.［列］;
SELECT ［列］, ... FROM ［表1］ CROSS JOIN ［表2］;
SELECT ［列］, ... FROM ［表1］ NATURAL JOIN ［表2］;
【 CASE 式 】
CASE ［式］ WHEN ［値］ THEN ［結果］ ... [ ELSE ［結果］ ] END
CASE WHEN ［条件］ THEN ［結果］ ... [ ELSE ［結果］ ] END
【 件数を絞る 】
-- ROWNUM は並べ替えの前に付くので、並べ替えた後で絞るにはインライン・ビューを使います
SELECT * FROM ( SELECT ［列］, ... FROM ［表］ ORDER BY ［列］ ) WHERE ROWNUM <= ［件数］;
%%%データ操作
【 INSERT 文 】
INSERT INTO ［表］ [ ( ［列］, ... ) ]
  { VALUES ( ［値］, ... ) | <SELECT 文> };
【 UPDATE 文 】
UPDATE ［表］ [ ［表の別名］ ]
   SET ［列］ = { ［式］ | ( <SELECT 文> ) }, ...
 [ WHERE <条件> ];
【 DELETE 文 】
DELETE [ FROM ] ［表］ [ ［表の別名］ ]
 [ WHERE <条件> ];
【 トランザクション 】
COMMIT;
ROLLBACK [ TO SAVEPOINT ［セーブポイント］ ];
SAVEPOINT ［セーブポイント］;
SET TRANSACTION { READ ONLY | READ WRITE | ISOLATION LEVEL { SERIALIZABLE | READ COMMITTED } };
【 MERGE 文 】
-- 一致する行は更新し、無い行は追加します
MERGE INTO ［表］ ［別名1］
USING { ［表］ | ( <SELECT 文> ) } ［別名2］
   ON ( ［別名1］.［キー］ = ［別名2］.［キー］ )
 WHEN MATCHED THEN
      UPDATE SET ［列］ = ［式］, ...
 WHEN NOT MATCHED THEN
      INSERT ( ［列］, ... ) VALUES ( ［値］, ... );
【 複数表への INSERT 】
INSERT { ALL | FIRST }
  WHEN ［条件］ THEN INTO ［表1］ [ ( ［列］, ... ) ] VALUES ( ［値］, ... )
  [ ELSE INTO ［表2］ VALUES ( ［値］, ... ) ]
<SELECT 文>;
【 LOCK TABLE 文 】
LOCK TABLE ［表］ IN { ROW SHARE | ROW EXCLUSIVE | SHARE | EXCLUSIVE } MODE [ NOWAIT ];
%%%データ定義
【 CREATE TABLE 文 】
CREATE TABLE [ ［スキーマ］. ]［表］ (
    <列定義>, ...
  [ , <表制約> ]
)
[ TABLESPACE ［表領域］ ]
[ <記憶域> ];
【 列定義 】
［列］ ［データ型］ [ DEFAULT ［式］ ] [ [ CONSTRAINT ［制約名］ ] { NOT NULL | NULL | PRIMARY KEY | UNIQUE } ]
-- 主なデータ型: VARCHAR2(n)  CHAR(n)  NUMBER(p,s)  DATE  TIMESTAMP  LONG  RAW(n)  CLOB  BLOB
【 表制約 】
CONSTRAINT ［制約名］ PRIMARY KEY ( ［列］, ... )
CONSTRAINT ［制約名］ UNIQUE ( ［列］, ... )
CONSTRAINT ［制約名］ FOREIGN KEY ( ［列］, ... ) REFERENCES ［表］ ( ［列］, ... ) [ ON DELETE CASCADE ]
CONSTRAINT ［制約名］ CHECK ( <条件> )
【 外部表 】
CREATE TABLE ［表］ ( <列定義>, ... )
ORGANIZATION EXTERNAL (
    TYPE ORACLE_LOADER DEFAULT DIRECTORY ［ディレクトリ］
    LOCATION ( ［ファイル名］ )
);
【 記憶域 】
STORAGE ( INITIAL ［サイズ］ NEXT ［サイズ］ PCTINCREASE ［割合］ ) PCTFREE ［割合］
【 ALTER TABLE 文 】
ALTER TABLE ［表］ ADD ( <列定義>, ... );
ALTER TABLE ［表］ MODIFY ( ［列］ ［データ型］, ... );
ALTER TABLE ［表］ DROP COLUMN ［列］;
ALTER TABLE ［表］ RENAME COLUMN ［旧名］ TO ［新名］;
ALTER TABLE ［表］ ADD <表制約>;
ALTER TABLE ［表］ DROP CONSTRAINT ［制約名］;
ALTER TABLE ［表］ { ENABLE | DISABLE } CONSTRAINT ［制約名］;
【 CREATE INDEX 文 】
CREATE [ UNIQUE | BITMAP ] INDEX ［索引］ ON ［表］ ( ［列］ [ ASC | DESC ], ... )
[ TABLESPACE ［表領域］ ];
【 CREATE VIEW 文 】
CREATE [ OR REPLACE ] VIEW ［ビュー］ [ ( ［列の別名］, ... ) ] AS
<SELECT 文>
[ WITH CHECK OPTION | WITH READ ONLY ];
【 CREATE SEQUENCE 文 】
CREATE SEQUENCE ［順序］
  [ START WITH ［開始値］ ] [ INCREMENT BY ［増分］ ]
  [ MAXVALUE ［最大値］ | NOMAXVALUE ] [ CYCLE | NOCYCLE ] [ CACHE ［個数］ | NOCACHE ];
-- 次の値: ［順序］.NEXTVAL  現在の値: ［順序］.CURRVAL
【 CREATE SYNONYM 文 】
CREATE [ PUBLIC ] SYNONYM ［シノニム］ FOR [ ［スキーマ］. ]［オブジェクト］[ @［データベース・リンク］ ];
【 削除と名前の変更 】
DROP TABLE ［表］ [ CASCADE CONSTRAINTS ];
DROP { VIEW | INDEX | SEQUENCE | SYNONYM } ［名前］;
RENAME ［旧名］ TO ［新名］;
TRUNCATE TABLE ［表］;
【 権限 】
GRANT { ［権限］, ... | ALL } ON ［オブジェクト］ TO { ［ユーザー］ | ［ロール］ | PUBLIC } [ WITH GRANT OPTION ];
REVOKE { ［権限］, ... | ALL } ON ［オブジェクト］ FROM { ［ユーザー］ | ［ロール］ | PUBLIC };
%%%PL/SQL
【 無名ブロック 】
[ DECLARE
    <変数宣言> ]
BEGIN
    ［文］;
[ EXCEPTION
    <例外処理> ]
END;
/
【 変数宣言 】
［変数］ ［データ型］ [ NOT NULL ] [ := ［初期値］ ];
［変数］ ［表］.［列］%TYPE;
［レコード］ ［表］%ROWTYPE;
CURSOR ［カーソル］ IS <SELECT 文>;
【 例外処理 】
WHEN NO_DATA_FOUND THEN ［文］;
WHEN TOO_MANY_ROWS THEN ［文］;
WHEN OTHERS THEN ［文］;
-- 自前のエラー: RAISE_APPLICATION_ERROR(-20000 から -20999, ［メッセージ］);
【 制御構造 】
IF ［条件］ THEN ［文］; [ ELSIF ［条件］ THEN ［文］; ] [ ELSE ［文］; ] END IF;
LOOP ［文］; EXIT WHEN ［条件］; END LOOP;
WHILE ［条件］ LOOP ［文］; END LOOP;
FOR ［カウンタ］ IN [ REVERSE ] ［下限］..［上限］ LOOP ［文］; END LOOP;
FOR ［レコード］ IN ［カーソル］ LOOP ［文］; END LOOP;
【 CREATE PROCEDURE 文 】
CREATE [ OR REPLACE ] PROCEDURE ［プロシージャ］ [ ( <引数>, ... ) ] IS
    <変数宣言>
BEGIN
    ［文］;
[ EXCEPTION
    <例外処理> ]
END;
/
【 CREATE FUNCTION 文 】
CREATE [ OR REPLACE ] FUNCTION ［ファンクション］ [ ( <引数>, ... ) ] RETURN ［データ型］ IS
BEGIN
    RETURN ［式］;
END;
/
【 引数 】
［引数］ [ IN | OUT | IN OUT ] ［データ型］ [ DEFAULT ［値］ ]
【 CREATE PACKAGE 文 】
CREATE [ OR REPLACE ] PACKAGE ［パッケージ］ IS
    PROCEDURE ［プロシージャ］ [ ( <引数>, ... ) ];
    FUNCTION ［ファンクション］ [ ( <引数>, ... ) ] RETURN ［データ型］;
END;
/
CREATE [ OR REPLACE ] PACKAGE BODY ［パッケージ］ IS
    -- 仕様部で宣言したプロシージャとファンクションの本体
END;
/
【 CREATE TRIGGER 文 】
CREATE [ OR REPLACE ] TRIGGER ［トリガー］
{ BEFORE | AFTER } { INSERT | UPDATE [ OF ［列］, ... ] | DELETE } [ OR ... ] ON ［表］
[ FOR EACH ROW [ WHEN ( ［条件］ ) ] ]
BEGIN
    -- 行トリガーでは :NEW.［列］ と :OLD.［列］ が使えます
    ［文］;
END;
/
【 動的 SQL 】
EXECUTE IMMEDIATE ［SQL 文字列］ [ INTO ［変数］, ... ] [ USING ［値］, ... ];
%%%関数
【 文字関数 】
SUBSTR(［文字列］, ［開始位置］ [, ［長さ］ ])    INSTR(［文字列］, ［探す文字列］)
LENGTH(［文字列］)    UPPER(［文字列］)    LOWER(［文字列］)    INITCAP(［文字列］)
LTRIM(［文字列］)    RTRIM(［文字列］)    LPAD(［文字列］, ［長さ］, ［詰め文字］)
REPLACE(［文字列］, ［旧］, ［新］)    TRANSLATE(［文字列］, ［旧文字群］, ［新文字群］)
【 数値関数 】
ROUND(［数値］ [, ［桁］ ])    TRUNC(［数値］ [, ［桁］ ])    MOD(［数値］, ［割る数］)
ABS(［数値］)    CEIL(［数値］)    FLOOR(［数値］)    POWER(［数値］, ［指数］)
【 日付関数 】
SYSDATE    SYSTIMESTAMP    CURRENT_DATE    EXTRACT(YEAR FROM ［日付］)
ADD_MONTHS(［日付］, ［月数］)    LAST_DAY(［日付］)
MONTHS_BETWEEN(［日付］, ［日付］)    TRUNC(［日付］ [, ［書式］ ])
【 変換関数 】
TO_CHAR(［日付または数値］ [, ［書式］ ])    TO_DATE(［文字列］, ［書式］)
TO_NUMBER(［文字列］)    NVL(［式］, ［NULL のときの値］)
DECODE(［式］, ［値］, ［結果］, ... [, ［それ以外の結果］ ])
NULLIF(［式1］, ［式2］)    COALESCE(［式］, ...)    NVL2(［式］, ［NULL でないときの値］, ［NULL のときの値］)
【 集計関数 】
COUNT(*)    COUNT([ DISTINCT ] ［式］)    SUM(［式］)    AVG(［式］)    MAX(［式］)    MIN(［式］)
%%%ヒント
【 ヒントの書き方 】
SELECT /*+ ［ヒント］ ... */ ［列］, ... FROM ［表］ ...
-- ヒントの表は別名があれば別名で書きます
【 よく使うヒント 】
/*+ RULE */    /*+ ALL_ROWS */    /*+ FIRST_ROWS */
/*+ FULL(［表］) */    /*+ INDEX(［表］ ［索引］) */
/*+ ORDERED */    /*+ USE_NL(［表］) */    /*+ USE_HASH(［表］) */
/*+ PARALLEL(［表］, ［並列度］) */    /*+ APPEND */
/*+ INDEX_FFS(［表］ ［索引］) */    /*+ DYNAMIC_SAMPLING(［表］ ［レベル］) */
