CREATE TABLE JOBS
(
    JOB_ID                         VARCHAR2(10),
    JOB_TITLE                      VARCHAR2(35),
    MIN_SALARY                     NUMBER(6,0),
    MAX_SALARY                     NUMBER(6,0),
    CONSTRAINT JOB_ID_PK PRIMARY KEY (JOB_ID) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING,
    CONSTRAINT JOB_TITLE_NN CHECK ("JOB_TITLE" IS NOT NULL)
)
PCTFREE 10
PCTUSED 40
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
NOCACHE
LOGGING
/
COMMENT ON TABLE JOBS IS 'jobs table with job titles and salary ranges.
References with employees and job_history table.'
/
COMMENT ON COLUMN JOBS.JOB_ID IS 'Primary key of jobs table.'
/
COMMENT ON COLUMN JOBS.JOB_TITLE IS 'A not null column that shows job title, e.g. AD_VP, FI_ACCOUNTANT'
/
COMMENT ON COLUMN JOBS.MIN_SALARY IS 'Minimum salary for a job title.'
/
COMMENT ON COLUMN JOBS.MAX_SALARY IS 'Maximum salary for a job title'
/
INSERT INTO JOBS values('AD_PRES','President',20080,40000)
/
INSERT INTO JOBS values('AD_VP','Administration Vice President',15000,30000)
/
INSERT INTO JOBS values('AD_ASST','Administration Assistant',3000,6000)
/
INSERT INTO JOBS values('FI_MGR','Finance Manager',8200,16000)
/
INSERT INTO JOBS values('FI_ACCOUNT','Accountant',4200,9000)
/
INSERT INTO JOBS values('AC_MGR','Accounting Manager',8200,16000)
/
INSERT INTO JOBS values('AC_ACCOUNT','Public Accountant',4200,9000)
/
INSERT INTO JOBS values('SA_MAN','Sales Manager',10000,20080)
/
INSERT INTO JOBS values('SA_REP','Sales Representative',6000,12008)
/
INSERT INTO JOBS values('PU_MAN','Purchasing Manager',8000,15000)
/
INSERT INTO JOBS values('PU_CLERK','Purchasing Clerk',2500,5500)
/
INSERT INTO JOBS values('ST_MAN','Stock Manager',5500,8500)
/
INSERT INTO JOBS values('ST_CLERK','Stock Clerk',2008,5000)
/
INSERT INTO JOBS values('SH_CLERK','Shipping Clerk',2500,5500)
/
INSERT INTO JOBS values('IT_PROG','Programmer',4000,10000)
/
INSERT INTO JOBS values('MK_MAN','Marketing Manager',9000,15000)
/
INSERT INTO JOBS values('MK_REP','Marketing Representative',4000,9000)
/
INSERT INTO JOBS values('HR_REP','Human Resources Representative',4000,
9000)
/
INSERT INTO JOBS values('PR_REP','Public Relations Representative',4500,
10500)
/
