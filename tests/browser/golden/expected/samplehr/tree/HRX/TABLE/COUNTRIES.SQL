CREATE TABLE COUNTRIES
(
    COUNTRY_ID                     CHAR(2),
    COUNTRY_NAME                   VARCHAR2(60),
    REGION_ID                      NUMBER,
    CONSTRAINT COUNTRY_C_ID_PK PRIMARY KEY (COUNTRY_ID) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING,
    CONSTRAINT COUNTRY_ID_NN CHECK ("COUNTRY_ID" IS NOT NULL),
    CONSTRAINT COUNTR_REG_FK FOREIGN KEY (REGION_ID) REFERENCES REGIONS (REGION_ID)
)
ORGANIZATION INDEX
TABLESPACE USERS
NOCACHE
NOLOGGING
/
COMMENT ON TABLE COUNTRIES IS 'country table. References with locations table.'
/
COMMENT ON COLUMN COUNTRIES.COUNTRY_ID IS 'Primary key of countries table.'
/
COMMENT ON COLUMN COUNTRIES.COUNTRY_NAME IS 'Country name'
/
COMMENT ON COLUMN COUNTRIES.REGION_ID IS 'Region ID for the country. Foreign key to region_id column in the departments table.'
/
INSERT INTO COUNTRIES values('IT','Italy','10')
/
INSERT INTO COUNTRIES values('JP','Japan','30')
/
INSERT INTO COUNTRIES values('US','United States of America','20')
/
INSERT INTO COUNTRIES values('CA','Canada','20')
/
INSERT INTO COUNTRIES values('CN','China','30')
/
INSERT INTO COUNTRIES values('IN','India','30')
/
INSERT INTO COUNTRIES values('AU','Australia','40')
/
INSERT INTO COUNTRIES values('ZW','Zimbabwe','50')
/
INSERT INTO COUNTRIES values('SG','Singapore','30')
/
INSERT INTO COUNTRIES values('GB','United Kingdom of Great Britain and Northern Ireland',
'10')
/
INSERT INTO COUNTRIES values('FR','France','10')
/
INSERT INTO COUNTRIES values('DE','Germany','10')
/
INSERT INTO COUNTRIES values('ZM','Zambia','50')
/
INSERT INTO COUNTRIES values('EG','Egypt','50')
/
INSERT INTO COUNTRIES values('BR','Brazil','20')
/
INSERT INTO COUNTRIES values('CH','Switzerland','10')
/
INSERT INTO COUNTRIES values('NL','Netherlands','10')
/
INSERT INTO COUNTRIES values('MX','Mexico','20')
/
INSERT INTO COUNTRIES values('KW','Kuwait','30')
/
INSERT INTO COUNTRIES values('IL','Israel','30')
/
INSERT INTO COUNTRIES values('DK','Denmark','10')
/
INSERT INTO COUNTRIES values('ML','Malaysia','30')
/
INSERT INTO COUNTRIES values('NG','Nigeria','50')
/
INSERT INTO COUNTRIES values('AR','Argentina','20')
/
INSERT INTO COUNTRIES values('BE','Belgium','10')
/
